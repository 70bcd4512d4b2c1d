// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The commissioning report of a line of instruments: a summary page with a row per instrument,
// then a page per instrument as the report of one gives it (report_content.h). It is made after
// a read-and-save of the instruments (InstrumentLine::Save into a folder of the run's own): an
// instrument is reported from the file that very read saved, and from nothing else. One whose
// read failed, was cancelled or not begun gets a page and a row saying it was not read and why;
// no older image of it is ever reported in its place.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/instrument_line.h"
#include "app/report_content.h"

namespace vok {

struct LineSummaryRow {
    std::string tag;
    std::string address;
    std::string speed;
    std::string firmware;     // "—" when not read
    std::string source;       // "прибор", "не прочитан"
    std::string state;        // the last operation's state, with why it failed
    std::string differences;  // from the reference: a count; "—" without one or when not read
    bool read = false;
};

struct LineSummary {
    std::string title;
    std::string made;
    std::vector<std::pair<std::string, std::string>> identity;  // {"Порт", "/dev/ttyUSB0"}, ...
    std::vector<LineSummaryRow> rows;
    std::string tag;  // the object's, for the footer
    std::string operatorName;
};

struct LineReport {
    LineSummary summary;
    std::vector<InstrumentReport> instruments;  // in the summary's order
    // Per instrument: what the report holds of it, "в отчёте: конфигурация прочитана из прибора".
    std::vector<std::string> reported;
    std::vector<int> statuses;  // per instrument, exit_status::
    int status = 0;             // the worst of them
    std::size_t read = 0;       // instruments reported with their configuration
};

struct LineReportRequest {
    const std::vector<LineInstrument>* instruments = nullptr;
    std::vector<std::size_t> selected;
    std::filesystem::path folder;  // where this run's read saved the instruments' files
    std::string port;
    std::filesystem::path lineFile;  // empty for an address list; relative references start there
    // One reference for every instrument; without it each has the line file's own, when it has one.
    std::optional<std::filesystem::path> reference;
    std::string tag;  // the object's (the plant section the line serves)
    std::string operatorName;
    std::tm made{};
};

LineReport MakeLineReport(const LineReportRequest& request);

// How many settings of a report differ from its reference; nullopt without one.
std::optional<std::size_t> DifferenceCount(const InstrumentReport& report);

}  // namespace vok
