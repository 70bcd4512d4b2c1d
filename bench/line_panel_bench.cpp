// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// How the line panel answers while it reads and saves the instruments of a line: the line panel
// probe on the benchmark's desktop (Xvfb with Openbox), the window manager's ping during the runs
// and while the panel measures all of them, each set against the same panel idle, with the aim that
// every ping is answered within 50 ms.
#include <stdexcept>
#include <string>
#include <vector>

#include "benches.h"
#include "desktop.h"

namespace vok::bench {

std::vector<Row> LinePanelBench(const std::string& probe, int instruments, int pings, int runs) {
    if (probe.empty()) throw std::runtime_error("built without the window (VOK_BUILD_GUI=OFF)");
    const Desktop desktop;
    if (desktop.display().empty()) throw std::runtime_error("Xvfb did not start");
    const std::string out = RunDesktopProbe(
        probe, desktop, {std::to_string(instruments), std::to_string(pings), std::to_string(runs)},
        "the line panel probe");
    const Summary idle = Summarise(ProbeValues(out, "ping idle"));
    // A ping still unanswered when the busy time ended counts with its wait so far.
    const auto busy = [&](const std::string& phase) {
        std::vector<double> during = ProbeValues(out, "ping " + phase);
        const std::vector<double> longest = ProbeValues(out, "longest ping " + phase);
        if (!longest.empty()) during.push_back(longest.front());
        return Summarise(during);
    };
    const std::string line = std::to_string(instruments) + " instruments";
    const Summary run = Summarise(ProbeValues(out, "run"));
    const std::vector<double> rounds = ProbeValues(out, "rounds");
    return {LongestAgainstIdle("window manager ping, line panel reading and saving " + line, busy("run"),
                               idle, 50, std::to_string(run.count) + " runs of " + FormatMs(run.median)),
            LongestAgainstIdle(
                "window manager ping, line panel measuring " + line, busy("measure"), idle, 50,
                std::to_string(rounds.empty() ? 0 : static_cast<long>(rounds.front())) + " rounds")};
}

}  // namespace vok::bench
