// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The commissioning report of one instrument, made in the report probe as "Отчёт…" and --report
// make it (content, PDF, file written whole): the first report of a run, which loads the built-in
// font, and the ones after it, each against saving the configuration file; the aim is 300 ms. The
// report of a line of 16 such instruments against 16 reports of one: one document of them all
// (a summary page more) should cost no more than making them one by one.
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "benches.h"
#include "probe_process.h"

namespace vok::bench {

std::vector<Row> ReportBench(const std::string& probe, int runs) {
    if (probe.empty()) throw std::runtime_error("built without the report probe");
    const std::string out = RunOffscreenProbe(probe, {std::to_string(runs)}, "the report probe");
    std::vector<double> reports, saves, lineReports;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        double ms = 0;
        if (std::sscanf(line.c_str(), "report %lf", &ms) == 1) reports.push_back(ms);
        if (std::sscanf(line.c_str(), "save %lf", &ms) == 1) saves.push_back(ms);
        if (std::sscanf(line.c_str(), "line %lf", &ms) == 1) lineReports.push_back(ms);
    }
    if (reports.size() < 2 || saves.empty()) throw std::runtime_error("the report probe printed no times");
    const Summary save = Summarise(saves);
    const double first = reports.front();
    const Summary later = Summarise(std::vector<double>(reports.begin() + 1, reports.end()));
    constexpr double AimMs = 300;
    std::vector<Row> rows;
    Row cold;
    cold.comparison = "report of one instrument, the first of a run (font loaded)";
    cold.measured = FormatMs(first);
    cold.reference = FormatMs(save.median) + " saving its configuration file";
    cold.ratio = first / save.median;
    cold.target = "< 300 ms";
    cold.met = first < AimMs;
    cold.note = "content, PDF and the file written whole";
    rows.push_back(cold);
    Row warm = cold;
    warm.comparison = "report of one instrument, later in the run";
    warm.measured = FormatMs(later.median);
    warm.ratio = later.median / save.median;
    warm.met = later.p99 < AimMs;
    char note[96];
    std::snprintf(note, sizeof note, "%zu reports, p99 %s", later.count, FormatMs(later.p99).c_str());
    warm.note = note;
    rows.push_back(warm);
    if (!lineReports.empty()) {
        constexpr int LineSize = 16;
        const Summary line = Summarise(lineReports);
        Row lineRow;
        lineRow.comparison = "report of a line of 16 instruments (summary and 16 pages)";
        lineRow.measured = FormatMs(line.median);
        lineRow.reference = FormatMs(LineSize * later.median) + " for 16 reports of one";
        lineRow.ratio = line.median / (LineSize * later.median);
        lineRow.target = "<= 1";
        lineRow.met = lineRow.ratio <= 1.0;
        std::snprintf(note, sizeof note, "%zu reports, p99 %s", line.count, FormatMs(line.p99).c_str());
        lineRow.note = note;
        rows.push_back(lineRow);
    }
    return rows;
}

}  // namespace vok::bench
