// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The commissioning report of the batch (--report FILE.pdf): made from the configuration file a
// --save has just written (the instrument's image) or from the --load file, with the --compare
// file as its reference. The PDF is drawn by the shell; what goes into it, what is refused and
// with which exit status, and the file written whole like a configuration file, are here.
#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/batch_runner.h"
#include "app/report_content.h"

namespace vok {

struct BatchReportRequest {
    std::filesystem::path configuration;  // the file saved, or the --load file
    ReportSource source = ReportSource::File;
    std::string port;    // ReportSource::Instrument: the device read
    int address = 0;     // and its address and speed
    int speedIndex = 3;  // into SpeedTable
    std::optional<std::filesystem::path> reference;
    std::string tag;
    std::string operatorName;
    std::tm made{};
};

struct BatchReport {
    BatchResult result;  // Ok, or why there is no report
    std::optional<InstrumentReport> report;
};

// The report of the configuration file: for ReportSource::File what opening it would show (its
// own address and speed), for ReportSource::Instrument the image the --save wrote.
BatchReport MakeBatchReport(const BatchReportRequest& request);

// Whether a report can be written at path at all, found out before the instrument is asked:
// Ok, or CannotSave with the line.
BatchResult CheckReportTarget(const std::filesystem::path& path);

// Writes the PDF whole through a temporary file of its own (file_store.h): Ok with the line
// naming it, or CannotSave; nothing is left at path by a write that failed.
BatchResult WriteReport(const std::filesystem::path& path, std::string_view pdf);

}  // namespace vok
