// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "app/report_batch.h"

#include <system_error>

#include "app/configuration_file.h"
#include "params/input_types.h"
#include "store/file_store.h"

namespace vok {
namespace {

// The result carries only a status and an error line; MakeBatchReport pairs it with an empty
// report.
BatchResult Failed(int status, std::string line) {
    BatchResult result;
    result.status = status;
    result.error = std::move(line);
    return result;
}

// An index outside the list gives an empty string, which MakeInstrumentReport prints as "—".
std::string SpeedText(int index) {
    const std::vector<std::string>& speeds = ListItems("DevSpd");
    return index >= 0 && index < static_cast<int>(speeds.size()) ? speeds[static_cast<std::size_t>(index)]
                                                                 : std::string();
}

}  // namespace

// Reads, parses and checks the file, applies it to a local instrument, loads the reference if one
// is asked for, and only then builds the report. Each failure returns early with report unset, so
// a caller can tell from result why there is none.
BatchReport MakeBatchReport(const BatchReportRequest& request) {
    BatchReport made;
    const std::string name = PathText(request.configuration);
    std::string text, problem;
    if (!ReadWholeFile(request.configuration, text, problem)) {
        made.result = Failed(exit_status::NoFile, "файл " + name + " не открыт: " + problem);
        return made;
    }
    const ParsedConfiguration parsed = ParseConfigurationText(text);
    if (std::string refused = CheckConfiguration(parsed); !refused.empty()) {
        made.result = Failed(exit_status::BadFile, "файл " + name + " не годится: " + refused);
        return made;
    }
    // An instrument of the file's layout whose image is the file's: what the window shows after
    // opening it, the limits of its values included.
    TInstrument in;
    in.SelectLayout(parsed.layout == 32 ? Layout32Version : InitialVersion);
    in.ED = parsed.image;
    in.EE = parsed.image;
    const bool fromFile = request.source == ReportSource::File;
    // A file's report takes the address and speed index from bytes 9 and 10 of its image. A report
    // of an instrument takes them from the request, as the link used them.
    const uint8_t address = fromFile ? parsed.image[9] : static_cast<uint8_t>(request.address);
    const int speedIndex = fromFile ? parsed.image[10] : request.speedIndex;
    const OpenedConfiguration opened =
        ApplyConfiguration(parsed, in, address, static_cast<uint8_t>(speedIndex));
    if (!opened.ok) {
        made.result = Failed(exit_status::BadFile, "файл " + name + " не годится: " + opened.problem);
        return made;
    }
    // The report is made from the applied image, not from the raw one put in above.
    in.ED = opened.ED;
    in.EdFrom = fromFile ? EditedFrom::File : EditedFrom::Read;

    ReportRequest report;
    // The pointer is to a local, so the report has to be made before this function returns.
    report.instrument = &in;
    report.source = request.source;
    report.fileName = PathText(request.configuration.filename());
    report.identity = {fromFile ? std::string() : request.port, address, SpeedText(speedIndex),
                       parsed.firmware};
    report.made = request.made;
    report.tag = request.tag;
    report.operatorName = request.operatorName;
    if (request.reference) {
        // Loaded after in.ED is final, since the reference is opened over this same instrument,
        // address and speed.
        LoadedReference loaded =
            LoadReference(*request.reference, in, address, static_cast<uint8_t>(speedIndex));
        if (!loaded.reference) {
            // An unreadable reference ends with the same status as an unreadable configuration,
            // and an unusable one with the same status as a refused configuration.
            made.result =
                Failed(loaded.unreadable ? exit_status::NoFile : exit_status::BadFile, loaded.problem);
            return made;
        }
        report.reference = std::move(loaded.reference);
    }
    made.report = MakeInstrumentReport(report);
    return made;
}

// An existing regular file passes, and so does a missing one if its folder exists. A folder or a
// device at path is refused.
BatchResult CheckReportTarget(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        return Failed(exit_status::CannotSave,
                      "отчёт " + PathText(path) + " не сохранён: это не обычный файл");
    // A bare "report.pdf" has no parent path, so the current folder is checked instead.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    // With the error_code overload a folder that cannot be examined gives false rather than an
    // exception, and is reported as missing.
    if (!std::filesystem::is_directory(folder, error))
        return Failed(exit_status::CannotSave,
                      "отчёт " + PathText(path) + " не сохранён: нет папки " + PathText(folder));
    return {};
}

BatchResult WriteReport(const std::filesystem::path& path, std::string_view pdf) {
    std::string problem;
    // problem is filled by the write and ends the error line; the output line is added only after
    // the write succeeded.
    if (!WriteWholeFile(path, pdf, problem))
        return Failed(exit_status::CannotSave, "отчёт " + PathText(path) + " не сохранён: " + problem);
    BatchResult result;
    result.output.push_back("Отчёт сохранён в файл " + PathText(path));
    return result;
}

}  // namespace vok
