// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Start-up and footprint: the time from exec to the main window's first frame on an X server of
// the benchmark's own (Xvfb), and the resident memory then, each next to
// a bare Qt window (a QMainWindow with a label and a status bar) started by the same probe, so that
// what the configurator adds stands apart from what Qt itself costs on this machine.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "benches.h"

extern char** environ;

namespace vok::bench {
namespace {

struct Start {
    double ms = 0;       // exec to the probe's "shown", seen from outside
    double rssKb = 0;    // VmRSS the probe read then
    double shmemKb = 0;  // of it, shared memory: the window's pixels
};

// An Xvfb of the benchmark's own, so that the window really is mapped and painted by a server;
// -displayfd makes it pick a free display and say which once it is ready.
class VirtualServer {
public:
    VirtualServer() {
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(ready[0]);
            const std::string fd = std::to_string(ready[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
                   "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        pollfd wait{ready[0], POLLIN, 0};
        char c = 0;
        while (pid_ > 0 && poll(&wait, 1, 30000) > 0 && read(ready[0], &c, 1) == 1 && c != '\n') number_ += c;
        close(ready[0]);
    }
    ~VirtualServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    // ":N", or empty when no Xvfb could be started.
    std::string display() const { return number_.empty() ? std::string() : ":" + number_; }

private:
    pid_t pid_ = -1;
    std::string number_;
};

// Runs the probe once: it prints "shown <VmRSS> <RssShmem>" (kB) when its first frame is out, then exits. An
// empty display runs it offscreen.
Start RunProbe(const std::string& probe, bool bare, const std::string& display) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    // Qt's start-up chatter (no XDG_RUNTIME_DIR, ...) would only clutter the table.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<std::string> env{"QT_ACCESSIBILITY=0"};
    env.emplace_back(display.empty() ? "QT_QPA_PLATFORM=offscreen" : "QT_QPA_PLATFORM=xcb");
    if (!display.empty()) env.emplace_back("DISPLAY=" + display);
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0 && std::strncmp(*e, "DISPLAY=", 8) != 0)
            env.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = probe;
    std::string mode = bare ? "--bare" : "--main-window";
    char* args[] = {path.data(), mode.data(), nullptr};

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, args, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        throw std::runtime_error("cannot start " + probe);
    }
    std::string out;
    char chunk[256];
    Start result;
    bool seen = false;
    for (ssize_t n; (n = read(pipeFds[0], chunk, sizeof chunk)) > 0;) {
        out.append(chunk, static_cast<std::size_t>(n));
        if (!seen && out.find('\n') != std::string::npos) {
            result.ms = MillisecondsSince(start);
            seen = true;
        }
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!seen || std::sscanf(out.c_str(), "shown %lf %lf", &result.rssKb, &result.shmemKb) != 2 ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("the start-up probe did not report its window: " + out);
    }
    return result;
}

}  // namespace

std::vector<Row> StartupBench(const std::string& probe, int runs) {
    if (probe.empty()) throw std::runtime_error("built without the window (VOK_BUILD_GUI=OFF)");
    const VirtualServer server;
    const std::string display = server.display();
    std::vector<double> ours, bare, oursRss, bareRss, oursPrivate, barePrivate;
    RunProbe(probe, false, display);  // warm the page cache and the font cache for both
    RunProbe(probe, true, display);
    for (int i = 0; i < runs; ++i) {  // interleaved, so that load on the machine hits both alike
        const Start a = RunProbe(probe, false, display);
        const Start b = RunProbe(probe, true, display);
        ours.push_back(a.ms);
        bare.push_back(b.ms);
        oursRss.push_back(a.rssKb);
        bareRss.push_back(b.rssKb);
        oursPrivate.push_back(a.rssKb - a.shmemKb);
        barePrivate.push_back(b.rssKb - b.shmemKb);
    }
    const Summary t = Summarise(ours), tb = Summarise(bare), m = Summarise(oursRss), mb = Summarise(bareRss);
    std::vector<Row> rows(2);
    rows[0].comparison =
        display.empty() ? "start-up to first frame (offscreen, no Xvfb)" : "start-up to first frame (Xvfb)";
    rows[0].measured = FormatMs(t.median);
    rows[0].reference = FormatMs(tb.median) + " bare Qt window";
    rows[0].ratio = t.median / tb.median;
    rows[0].target = "<= 1.3";
    rows[0].met = rows[0].ratio <= 1.3;
    char note[96];
    std::snprintf(note, sizeof note, "%zu runs each, interleaved; max %.1f ms (bare %.1f ms)", t.count, t.max,
                  tb.max);
    rows[0].note = note;
    char mem[32], memBare[48];
    std::snprintf(mem, sizeof mem, "%.1f MiB", m.median / 1024.0);
    std::snprintf(memBare, sizeof memBare, "%.1f MiB bare Qt window", mb.median / 1024.0);
    rows[1].comparison = "resident memory after start (VmRSS)";
    rows[1].measured = mem;
    rows[1].reference = memBare;
    rows[1].ratio = m.median / mb.median;
    rows[1].target = "<= 1.2";
    rows[1].met = rows[1].ratio <= 1.2;
    char memNote[128];
    std::snprintf(memNote, sizeof memNote,
                  "once the first frame is out; without the window's pixels (shmem) %.3f",
                  Summarise(oursPrivate).median / Summarise(barePrivate).median);
    rows[1].note = memNote;
    return rows;
}

}  // namespace vok::bench
