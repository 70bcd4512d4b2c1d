// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// How the window answers while it waits on a silent line: the responsiveness probe on an X
// server of the benchmark's own with a window manager (Openbox), as a desktop has. The window
// manager's ping and a key's repaint during a connection attempt are each set against the same
// idle; the cancel is set against the tenth of a second it must take at most.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "benches.h"
#include "probe_process.h"

namespace vok::bench {
namespace {

pid_t SpawnQuiet(const std::vector<std::string>& arguments, const std::string& display = {}) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

// Xvfb, and Openbox on it once it accepts clients.
class Desktop {
public:
    Desktop() : display_(server_.display()) {
        if (display_.empty()) return;
        manager_ = SpawnQuiet({"openbox", "--sm-disable"}, display_);
        // Openbox names itself on the root window once it has taken the screen.
        for (int i = 0; i < 200 && !ManagerReady(); ++i) usleep(50 * 1000);
    }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;
    ~Desktop() {  // the window manager goes before its server
        if (manager_ > 0) {
            kill(manager_, SIGTERM);
            waitpid(manager_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

private:
    bool ManagerReady() const {
        const std::string command =
            "DISPLAY=" + display_ + " xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null";
        FILE* out = popen(command.c_str(), "r");
        if (out == nullptr) return false;
        char line[256] = {};
        const bool ready =
            std::fgets(line, sizeof line, out) != nullptr && std::strstr(line, "window id") != nullptr;
        pclose(out);
        return ready;
    }

    VirtualServer server_;
    std::string display_;
    pid_t manager_ = -1;
};

std::string RunProbe(const std::string& probe, const std::string& display, int rounds) {
    ProbeRun run = RunProbeProcess(probe, {std::to_string(rounds)},
                                   {"QT_ACCESSIBILITY=0", "QT_QPA_PLATFORM=xcb", "DISPLAY=" + display});
    if (!run.succeeded) throw std::runtime_error("the responsiveness probe failed: " + run.out);
    return std::move(run.out);
}

// The numbers after a line's first words, for every line that starts with them.
std::vector<double> Values(const std::string& out, const std::string& words, int column = 0) {
    std::vector<double> values;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(words + " ", 0) != 0) continue;
        std::istringstream rest(line.substr(words.size()));
        double v = 0;
        for (int i = 0; i <= column && (rest >> v); ++i) {
        }
        if (rest) values.push_back(v);
    }
    return values;
}

Row Against(const char* what, const Summary& wait, const Summary& idle, double aimMs) {
    Row row;
    row.comparison = what;
    row.measured = FormatMs(wait.max) + " longest";
    row.reference = FormatMs(idle.max) + " idle longest";
    row.ratio = idle.max > 0 ? wait.max / idle.max : 0;
    char target[32];
    std::snprintf(target, sizeof target, "longest < %.0f ms", aimMs);
    row.target = target;
    row.met = wait.max < aimMs;
    char note[160];
    std::snprintf(note, sizeof note, "%zu during the wait, median %.2f ms (idle %.2f ms, %zu)", wait.count,
                  wait.median, idle.median, idle.count);
    row.note = note;
    return row;
}

}  // namespace

std::vector<Row> ResponsiveBench(const std::string& probe, int rounds) {
    if (probe.empty()) throw std::runtime_error("built without the window (VOK_BUILD_GUI=OFF)");
    const Desktop desktop;
    if (desktop.display().empty()) throw std::runtime_error("Xvfb did not start");
    const std::string out = RunProbe(probe, desktop.display(), rounds);
    std::vector<double> pingWait = Values(out, "ping wait");
    const std::vector<double> longest = Values(out, "longest ping wait");
    // A ping still unanswered when the attempt ended counts with its wait so far.
    if (!longest.empty()) pingWait.push_back(longest.front());
    std::vector<Row> rows;
    rows.push_back(Against("window manager ping, connection attempt on a silent line", Summarise(pingWait),
                           Summarise(Values(out, "ping idle")), 50));
    rows.push_back(Against("key press to repaint, connection attempt on a silent line",
                           Summarise(Values(out, "key wait")), Summarise(Values(out, "key idle")), 50));
    // The line's settling after the cancel (the answer waited out) is the cancel bench's.
    const Summary idle = Summarise(Values(out, "cancel", 0));
    for (const auto& [what, s] : {std::pair{"Esc during the wait to the window idle", idle}}) {
        Row row;
        row.comparison = what;
        row.measured = FormatMs(s.median);
        row.reference = FormatMs(100) + " limit";
        row.ratio = s.max / 100.0;
        row.target = "longest < 100 ms";
        row.met = s.max < 100.0;
        char note[96];
        std::snprintf(note, sizeof note, "%zu cancels, longest %.2f ms", s.count, s.max);
        row.note = note;
        rows.push_back(row);
    }
    return rows;
}

}  // namespace vok::bench
