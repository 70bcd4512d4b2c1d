// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// How the window answers while it waits on a silent line: the responsiveness probe on an X
// server of the benchmark's own with a window manager (Openbox), as a desktop has. The window
// manager's ping and a key's repaint during a connection attempt are each set against the same
// idle; the cancel is set against the tenth of a second it must take at most.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "benches.h"
#include "desktop.h"

namespace vok::bench {

std::vector<Row> ResponsiveBench(const std::string& probe, int rounds) {
    if (probe.empty()) throw std::runtime_error("built without the window (VOK_BUILD_GUI=OFF)");
    const Desktop desktop;
    if (desktop.display().empty()) throw std::runtime_error("Xvfb did not start");
    const std::string out =
        RunDesktopProbe(probe, desktop, {std::to_string(rounds)}, "the responsiveness probe");
    std::vector<double> pingWait = ProbeValues(out, "ping wait");
    const std::vector<double> longest = ProbeValues(out, "longest ping wait");
    // A ping still unanswered when the attempt ended counts with its wait so far.
    if (!longest.empty()) pingWait.push_back(longest.front());
    std::vector<Row> rows;
    rows.push_back(LongestAgainstIdle("window manager ping, connection attempt on a silent line",
                                      Summarise(pingWait), Summarise(ProbeValues(out, "ping idle")), 50,
                                      "the wait"));
    rows.push_back(LongestAgainstIdle("key press to repaint, connection attempt on a silent line",
                                      Summarise(ProbeValues(out, "key wait")),
                                      Summarise(ProbeValues(out, "key idle")), 50, "the wait"));
    // The line's settling after the cancel (the answer waited out) is the cancel bench's.
    const Summary idle = Summarise(ProbeValues(out, "cancel", 0));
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
