// Start-up and footprint: the time from process start to the main window shown (offscreen) and the
// resident memory then, each next to a bare Qt window started by the same probe, so that what the
// configurator adds stands apart from what Qt itself costs on this machine.
#include <fcntl.h>
#include <spawn.h>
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
    double ms = 0;         // spawn to the probe's report, seen from outside
    double rssKb = 0;      // VmRSS the probe read once its window was shown
    double listingMs = 0;  // of it, the serial port enumeration
};

// Runs the probe once; it prints "shown <VmRSS kB>" when its window is on screen, then exits.
Start RunProbe(const std::string& probe, bool bare) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    // Qt's start-up chatter (no XDG_RUNTIME_DIR, ...) would only clutter the table.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<std::string> env{"QT_QPA_PLATFORM=offscreen", "QT_ACCESSIBILITY=0"};
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0) env.emplace_back(*e);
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
    if (!seen || std::sscanf(out.c_str(), "shown %lf %lf", &result.rssKb, &result.listingMs) < 1 ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("the start-up probe did not report its window: " + out);
    }
    return result;
}

}  // namespace

std::vector<Row> StartupBench(const std::string& probe, int runs) {
    if (probe.empty()) throw std::runtime_error("built without the window (VOK_BUILD_GUI=OFF)");
    std::vector<double> ours, bare, oursRss, bareRss, listing;
    RunProbe(probe, false);  // warm the page cache for both
    RunProbe(probe, true);
    for (int i = 0; i < runs; ++i) {  // interleaved, so that load on the machine hits both alike
        const Start a = RunProbe(probe, false);
        const Start b = RunProbe(probe, true);
        ours.push_back(a.ms);
        bare.push_back(b.ms);
        oursRss.push_back(a.rssKb);
        listing.push_back(a.listingMs);
        bareRss.push_back(b.rssKb);
    }
    const Summary t = Summarise(ours), tb = Summarise(bare), m = Summarise(oursRss), mb = Summarise(bareRss);
    std::vector<Row> rows(2);
    rows[0].comparison = "start-up to main window shown (offscreen)";
    rows[0].measured = FormatMs(t.median);
    rows[0].reference = FormatMs(tb.median) + " bare Qt window";
    rows[0].ratio = t.median / tb.median;
    char note[96];
    std::snprintf(note, sizeof note, "%zu runs, max %.1f ms (bare %.1f ms); port enumeration %.1f ms",
                  t.count, t.max, tb.max, Summarise(listing).median);
    rows[0].note = note;
    char mem[32], memBare[48];
    std::snprintf(mem, sizeof mem, "%.1f MiB", m.median / 1024.0);
    std::snprintf(memBare, sizeof memBare, "%.1f MiB bare Qt window", mb.median / 1024.0);
    rows[1].comparison = "resident memory after start (VmRSS)";
    rows[1].measured = mem;
    rows[1].reference = memBare;
    rows[1].ratio = m.median / mb.median;
    rows[1].note = "read by the process once its window is shown";
    return rows;
}

}  // namespace vok::bench
