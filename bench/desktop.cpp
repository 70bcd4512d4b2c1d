// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "desktop.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace vok::bench {
namespace {

// Returns in the parent at once with the child's pid, or -1 when the fork failed. A program that
// cannot be executed still yields a pid; its child ends with status 127.
pid_t SpawnQuiet(const std::vector<std::string>& arguments, const std::string& display = {}) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // The signal setting survives the exec, so the program gets SIGTERM even if the benchmark dies
    // without running destructors.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // _exit rather than exit: the child must not run the parent's exit handlers or flush its
    // copied stdio buffers.
    _exit(127);
}

}  // namespace

// Without a display, manager_ stays -1. Otherwise up to 200 checks, 50 ms apart, wait for the
// manager, about 10 s plus the checks' own time.
Desktop::Desktop() : display_(server_.display()) {
    if (display_.empty()) return;
    manager_ = SpawnQuiet({"openbox", "--sm-disable"}, display_);
    // Openbox names itself on the root window once it has taken the screen.
    for (int i = 0; i < 200 && !ManagerReady(); ++i) usleep(50 * 1000);
}

Desktop::~Desktop() {
    // The guard matters: kill(-1) would signal every process the user may signal.
    if (manager_ > 0) {
        kill(manager_, SIGTERM);
        // Waits for the manager's exit while the X server still runs, as server_ is destroyed
        // after this body.
        waitpid(manager_, nullptr, 0);
    }
}

bool Desktop::ManagerReady() const {
    const std::string command = "DISPLAY=" + display_ + " xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null";
    FILE* out = popen(command.c_str(), "r");
    if (out == nullptr) return false;
    char line[256] = {};
    const bool ready =
        std::fgets(line, sizeof line, out) != nullptr && std::strstr(line, "window id") != nullptr;
    pclose(out);
    return ready;
}

std::string RunDesktopProbe(const std::string& probe, const Desktop& desktop,
                            const std::vector<std::string>& arguments, const std::string& what) {
    ProbeRun run = RunProbeProcess(
        probe, arguments, {"QT_ACCESSIBILITY=0", "QT_QPA_PLATFORM=xcb", "DISPLAY=" + desktop.display()});
    if (!run.succeeded) throw std::runtime_error(what + " failed: " + run.out);
    return std::move(run.out);
}

// With words "ping" and column 1, the line "ping 3.5 7.25" gives 7.25. A line with too few numbers
// is skipped.
std::vector<double> ProbeValues(const std::string& out, const std::string& words, int column) {
    std::vector<double> values;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // The added space keeps "ping" from matching "pings 4".
        if (line.rfind(words + " ", 0) != 0) continue;
        std::istringstream rest(line.substr(words.size()));
        double v = 0;
        for (int i = 0; i <= column && (rest >> v); ++i) {
        }
        if (rest) values.push_back(v);
    }
    return values;
}

// Only the busy maximum decides met: busy 40 ms, idle 8 ms and aim 100 ms give ratio 5, met.
Row LongestAgainstIdle(const std::string& what, const Summary& busy, const Summary& idle, double aimMs,
                       const std::string& during) {
    Row row;
    row.comparison = what;
    row.measured = FormatMs(busy.max) + " longest";
    row.reference = FormatMs(idle.max) + " idle longest";
    row.ratio = idle.max > 0 ? busy.max / idle.max : 0;
    char target[32];
    std::snprintf(target, sizeof target, "longest < %.0f ms", aimMs);
    row.target = target;
    row.met = busy.max < aimMs;
    char note[200];
    std::snprintf(note, sizeof note, "%zu during %s, median %.2f ms (idle %.2f ms, %zu)", busy.count,
                  during.c_str(), busy.median, idle.median, idle.count);
    row.note = note;
    return row;
}

}  // namespace vok::bench
