// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The log pane and the measurement record in the real window (offscreen), measured by the window
// probe in processes of their own: the cost of a log line with the pane full against nearly
// empty, the resident memory after a working day of traffic log, and the CPU of a poll with the
// trend, statistics and CSV recording against a poll without them.

#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "benches.h"
#include "probe_process.h"
#include "simulator.h"
#include "simulator_server.h"

namespace vok::bench {
namespace {

// The probe's standard output; throws when it does not end well.
std::string RunProbe(const std::string& probe, const std::vector<std::string>& arguments) {
    return RunOffscreenProbe(probe, arguments, "the window probe " + arguments.front());
}

// The two numbers after the word on every line that starts with it.
void Pairs(const std::string& out, const std::string& word, std::vector<double>& a, std::vector<double>& b) {
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        double x = 0, y = 0;
        if (std::sscanf(line.c_str(), (word + " %lf %lf").c_str(), &x, &y) == 2) {
            a.push_back(x);
            b.push_back(y);
        }
    }
}

std::string Us(double us) { return FormatMs(us / 1000.0); }

std::string MiB(double kb) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", kb / 1024.0);
    return text;
}

// The memory row of one probe run; the limit on the growth is the target when given.
Row MemoryRow(const std::string& probe, const char* mode, const char* comparison, bool target) {
    long start = 0, after = 0;
    int kept = 0;
    const std::string out = RunProbe(probe, {mode});
    if (std::sscanf(out.c_str(), "memory %ld %ld %d", &start, &after, &kept) != 3)
        throw std::runtime_error("the window probe did not report its memory: " + out);
    Row row;
    row.comparison = comparison;
    row.measured = MiB(static_cast<double>(after));
    row.reference = MiB(static_cast<double>(start)) + " after start";
    row.ratio = static_cast<double>(after) / static_cast<double>(start);
    char note[96];
    std::snprintf(note, sizeof note, "grew by %.1f MiB; %d lines kept in the pane",
                  static_cast<double>(after - start) / 1024.0, kept);
    row.note = note;
    if (target) {
        row.target = "grows <= 20 MiB";
        row.met = after - start <= 20 * 1024;
    }
    return row;
}

}  // namespace

std::vector<Row> LogPaneBench(const std::string& probe, int rounds) {
    if (probe.empty()) throw std::runtime_error("built without the window (VOK_BUILD_GUI=OFF)");
    std::vector<Row> rows;
    std::vector<double> empty, full;
    Pairs(RunProbe(probe, {"--log-append", std::to_string(rounds)}), "append", empty, full);
    if (empty.empty()) throw std::runtime_error("the window probe measured no log line");
    const Summary e = Summarise(empty), f = Summarise(full);
    Row append = AtMostRow("log line appended and painted, pane full", Us(f.median),
                           Us(e.median) + " pane nearly empty", f.median / e.median, 1.2, "<= 1.2");
    append.note = std::to_string(e.count) + " rounds of 600 lines, thread CPU";
    rows.push_back(append);

    rows.push_back(MemoryRow(probe, "--log-memory", "resident memory after 57,600 traffic-log lines", true));
    rows.push_back(MemoryRow(probe, "--uncapped", "the same without the pane's line limit", false));
    return rows;
}

std::vector<Row> PollCpuBench(const std::string& probe, int rounds) {
    if (probe.empty()) throw std::runtime_error("built without the window (VOK_BUILD_GUI=OFF)");
    // The instrument answers from this process, so the probe's CPU is the configurator's alone; its
    // memory is the configured instrument's, which the read after connecting accepts.
    sim::Simulator simulator;
    sim::SimulatorServer server(simulator);
    // A new value for every poll, the same sequence for both sides: the display changes at every
    // poll (as the last digit of a live value does), whatever time a poll takes.
    sim::ServeOptions options;
    int32_t poll = 0;
    options.trace = [&](std::string_view line) {
        if (line.rfind("in  01 03 00 31", 0) == 0) simulator.SetMeasuredValue(100'000 + 317 * (poll++ % 11));
    };
    if (!server.Start(options)) throw std::runtime_error("the simulator did not start: " + server.Error());
    std::vector<double> fed, idle, hidden;
    std::istringstream lines(RunProbe(probe, {"--poll-cpu", std::to_string(rounds), server.Path()}));
    server.Stop();
    for (std::string line; std::getline(lines, line);) {
        double a = 0, b = 0, c = 0;
        if (std::sscanf(line.c_str(), "poll %lf %lf %lf", &a, &b, &c) == 3) {
            fed.push_back(a);
            idle.push_back(b);
            hidden.push_back(c);
        }
    }
    if (fed.empty()) throw std::runtime_error("the window probe measured no poll");
    const Summary f = Summarise(fed), i = Summarise(idle), h = Summarise(hidden);
    std::vector<Row> rows(2);
    rows[0] = AtMostRow("poll with trend, statistics and CSV fed", Us(f.median),
                        Us(i.median) + " panel shown, not fed", f.median / i.median, 1.05, "<= 1.05");
    char fine[96];
    std::snprintf(fine, sizeof fine, " (%.0f / %.0f / %.0f us fed / shown / hidden)", f.median, i.median,
                  h.median);
    rows[0].note = std::to_string(f.count) + " rounds of 60 polls, process CPU, a new value each poll" + fine;
    rows[1] = AtMostRow("the same against the page without the panel", Us(f.median),
                        Us(h.median) + " panel hidden", f.median / h.median, 1.05, "<= 1.05");
    rows[1].note = "the page is repainted whole at every poll (the value's width moves the layout)";
    return rows;
}

}  // namespace vok::bench
