// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The period of the window's two exchange timers as the line sees it: the time between the
// starts of successive measurement polls (TimReadMGR, 500 ms) and link-test steps
// (TimerTestConnect, 100 ms), from the real window in the timer probe, next to the same window
// with Qt's default coarse timers.

#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "benches.h"
#include "probe_process.h"

namespace vok::bench {
namespace {

struct Periods {
    std::vector<double> polls, steps;
};

// Runs the probe once and reads its "poll <ms>" and "step <ms>" lines.
Periods RunProbe(const std::string& probe, int polls, int steps, bool coarse) {
    std::vector<std::string> arguments{std::to_string(polls), std::to_string(steps)};
    if (coarse) arguments.emplace_back("--coarse");
    const std::string out = RunOffscreenProbe(probe, arguments, "the timer probe");
    Periods periods;
    std::istringstream lines(out);
    std::string what;
    double ms = 0;
    while (lines >> what >> ms) (what == "poll" ? periods.polls : periods.steps).push_back(ms);
    if (periods.polls.empty() || periods.steps.empty())
        throw std::runtime_error("the timer probe measured nothing");
    return periods;
}

Row PeriodRow(const char* what, const std::vector<double>& samples, double period, double medianTolerance,
              double spread, bool held) {
    const Summary s = Summarise(samples);
    Row row;
    row.comparison = what;
    row.measured = FormatMs(s.median);
    row.reference = FormatMs(period) + " interval";
    row.ratio = s.median / period;
    if (held) {
        char target[64];
        std::snprintf(target, sizeof target, "median ±%.0f, all ±%.0f ms", medianTolerance, spread);
        row.target = target;
        row.met = s.median >= period - medianTolerance && s.median <= period + medianTolerance &&
                  s.min >= period - spread && s.max <= period + spread;
    }
    char note[96];
    std::snprintf(note, sizeof note, "%zu intervals, start to start on the line: %.2f .. %.2f ms", s.count,
                  s.min, s.max);
    row.note = note;
    return row;
}

}  // namespace

std::vector<Row> TimerBench(const std::string& probe, int polls, int steps) {
    if (probe.empty()) throw std::runtime_error("built without the window (VOK_BUILD_GUI=OFF)");
    const Periods precise = RunProbe(probe, polls, steps, false);
    const Periods coarse = RunProbe(probe, polls, steps, true);
    return {
        PeriodRow("measurement polls, TimReadMGR (precise)", precise.polls, 500, 3, 15, true),
        PeriodRow("measurement polls, Qt's coarse timer", coarse.polls, 500, 3, 15, false),
        PeriodRow("link-test steps, TimerTestConnect (precise)", precise.steps, 100, 3, 15, true),
        PeriodRow("link-test steps, Qt's coarse timer", coarse.steps, 100, 3, 15, false),
    };
}

}  // namespace vok::bench
