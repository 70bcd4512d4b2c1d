// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "probe_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "stats.h"

// Starts child programs and collects what they report through pipes. A probe is spawned with an
// edited copy of this process's environment, its output is read until the pipe closes, and only
// then is its exit status fetched. The X server is forked instead, runs as long as its owning
// object, and sends its display number back through a pipe of its own.
extern char** environ;

namespace vok::bench {

namespace {

// The name a setting sets or leaves out, with its "=".
std::string NameOf(const std::string& setting) { return setting.substr(0, setting.find('=')) + "="; }

}  // namespace

ProbeRun RunProbeProcess(const std::string& probe, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& settings) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    // Qt's start-up chatter (no XDG_RUNTIME_DIR, ...) would only clutter the table.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> env;
    std::vector<std::string> replaced;
    for (const std::string& setting : settings) {
        if (setting.find('=') != std::string::npos) env.push_back(setting);
        // The "=" kept at the end makes the match below exact: "DISPLAY" becomes "DISPLAY=", which
        // drops DISPLAY=:0 but keeps DISPLAY_X=1.
        replaced.push_back(NameOf(setting));
    }
    for (char** e = environ; *e != nullptr; ++e) {
        bool keep = true;
        for (const std::string& name : replaced)
            keep = keep && std::strncmp(*e, name.c_str(), name.size()) != 0;
        if (keep) env.emplace_back(*e);
    }
    // These pointers lead into the strings of env, so env must not change or go away before the
    // spawn.
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> words{probe};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> args;
    for (auto& w : words) args.push_back(w.data());
    args.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, probe.c_str(), &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // While this process held a write end, the read loop below would never see the end of the
    // output.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        throw std::runtime_error("cannot start " + probe);
    }
    ProbeRun run;
    char chunk[512];
    // Reading to the end before waitpid keeps a probe with much output from blocking on a full
    // pipe.
    for (ssize_t n; (n = read(pipeFds[0], chunk, sizeof chunk)) > 0;) {
        run.out.append(chunk, static_cast<std::size_t>(n));
        if (run.firstLineMs < 0 && run.out.find('\n') != std::string::npos)
            run.firstLineMs = MillisecondsSince(start);
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A probe ended by a signal counts as failed too.
    run.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

std::string RunOffscreenProbe(const std::string& probe, const std::vector<std::string>& arguments,
                              const std::string& what) {
    ProbeRun run = RunProbeProcess(probe, arguments, {"QT_QPA_PLATFORM=offscreen", "QT_ACCESSIBILITY=0"});
    if (!run.succeeded) throw std::runtime_error(what + " failed: " + run.out);
    return std::move(run.out);
}

VirtualServer::VirtualServer() {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        // The setting survives the exec, so the server does not outlive a benchmark that dies
        // without running the destructor.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(ready[0]);
        const std::string fd = std::to_string(ready[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        // Reached only when the exec fails; the exit closes the pipe, the parent reads no digits
        // and display() stays empty.
        _exit(127);
    }
    close(ready[1]);
    pollfd wait{ready[0], POLLIN, 0};
    char c = 0;
    while (pid_ > 0 && poll(&wait, 1, 30000) > 0 && read(ready[0], &c, 1) == 1 && c != '\n') number_ += c;
    close(ready[0]);
}

VirtualServer::~VirtualServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

}  // namespace vok::bench
