// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "app/report_instrument_line.h"

#include <algorithm>
#include <system_error>

#include "app/batch_runner.h"
#include "app/report_batch.h"
#include "link/com_port.h"
#include "store/file_store.h"

namespace vok {
namespace {

// Builds the contents of the line report from instrument states and files that are already in
// place, so the read-and-save must have ended first. Each selected instrument passes through
// ReadInThisRun: with a file of this run its page comes from MakeBatchReport, tried again without
// the reference when the first attempt fails, and otherwise from NotReadPage. MakeLineReport
// appends a row, a page, a text and a status together, so the four lists share one index. The
// totals are written last, when the rows and successful reads have been counted.
const std::string None = "—";

// SpeedOfIndex answers 19200 for an index outside SpeedTable, so the range is checked first: -1
// gives an empty text here, not a speed nobody chose.
std::string SpeedText(int index) {
    return index >= 0 && static_cast<std::size_t>(index) < SpeedTable.size()
               ? std::to_string(SpeedOfIndex(index))
               : std::string();
}

// The file this run's read saved, when that read worked: its state is of this run alone, and the
// file lies in this run's folder (an older save of the same row lies elsewhere).
std::optional<std::filesystem::path> ReadInThisRun(const LineInstrument& in,
                                                   const std::filesystem::path& folder) {
    if (in.state != InstrumentState::Done || in.saved.empty()) return std::nullopt;
    std::error_code error;
    // The folders are compared as places on disk, so two spellings of one directory match. With an
    // error_code a missing folder or file gives false instead of throwing, and the instrument is
    // then reported as not read.
    if (!std::filesystem::equivalent(in.saved.parent_path(), folder, error)) return std::nullopt;
    if (!std::filesystem::is_regular_file(in.saved, error)) return std::nullopt;
    return in.saved;
}

// Why an instrument has no configuration in the report.
std::string NotReadBecause(const LineInstrument& in) {
    // The instrument's own result text comes first. A Done instrument without one gets the fixed
    // text about the file, because ReadInThisRun found none to use.
    if (!in.result.empty()) return in.result;
    return in.state == InstrumentState::Done ? std::string("файл прочитанной конфигурации не найден")
                                             : std::string("чтение не выполнялось");
}

InstrumentReport NotReadPage(const LineReportRequest& request, const LineInstrument& in,
                             const std::string& why) {
    InstrumentReport page;
    page.title = "Протокол конфигурации прибора ВОК-8150";
    const std::string speed = SpeedText(in.plan.speedIndex);
    page.identity = {
        {"Позиция (тег)", in.plan.tag},
        {"Порт", request.port.empty() ? None : request.port},
        {"Адрес", std::to_string(in.plan.address)},
        {"Скорость", speed.empty() ? None : speed + " бит/с"},
        {"Версия прошивки", None},
    };
    page.made = ReportTime(request.made);
    page.source = "Конфигурация не прочитана: " + why;
    page.tag = in.plan.tag;
    page.operatorName = request.operatorName;
    return page;
}

}  // namespace

std::optional<std::size_t> DifferenceCount(const InstrumentReport& report) {
    if (!report.referenceName || report.comparison.empty()) return std::nullopt;
    // Differences that belong to no page row are counted first, then the rows marked as differing:
    // 2 of the former and 3 such rows give 5.
    std::size_t count = report.otherDifferences.size();
    for (const ReportPage& page : report.pages) {
        for (const ReportGroup& group : page.groups)
            count += static_cast<std::size_t>(std::count_if(group.rows.begin(), group.rows.end(),
                                                            [](const ReportRow& r) { return r.differs; }));
    }
    return count;
}

LineReport MakeLineReport(const LineReportRequest& request) {
    LineReport out;
    LineSummary& summary = out.summary;
    summary.title = "Протокол конфигурации линии приборов ВОК-8150";
    summary.made = ReportTime(request.made);
    summary.tag = request.tag;
    summary.operatorName = request.operatorName;
    // The caller must set this pointer, which is null by default, and keep the vector alive during
    // the call.
    const std::vector<LineInstrument>& instruments = *request.instruments;

    for (const std::size_t index : request.selected) {
        // A selected index past the end leaves no entry in any list, so a position in the output
        // need not match the same position in request.selected.
        if (index >= instruments.size()) continue;
        const LineInstrument& in = instruments[index];
        LineSummaryRow row;
        row.tag = in.plan.tag;
        row.address = std::to_string(in.plan.address);
        row.speed = SpeedText(in.plan.speedIndex);
        row.state = StateText(in.state);
        row.differences = None;
        // Starts from the status the instrument already has; the report attempts below can raise
        // it but not lower it.
        int status = in.status;

        std::optional<InstrumentReport> page;
        std::string problem;  // of the reference, when it cannot be used
        if (const auto saved = ReadInThisRun(in, request.folder)) {
            BatchReportRequest one;
            one.configuration = *saved;
            one.source = ReportSource::Instrument;
            one.port = request.port;
            one.address = in.plan.address;
            one.speedIndex = in.plan.speedIndex;
            // The reference given for the whole run takes precedence over the one named in the
            // instrument's own plan entry.
            if (request.reference) {
                one.reference = *request.reference;
            } else if (!in.plan.reference.empty()) {
                one.reference = ReferencePath(request.lineFile, in.plan.reference);
            }
            // Kept apart because one.reference is reset before the second attempt, while the page
            // still needs the file name afterwards.
            const std::optional<std::filesystem::path> reference = one.reference;
            one.tag = in.plan.tag;
            one.operatorName = request.operatorName;
            one.made = request.made;
            BatchReport made = MakeBatchReport(one);
            if (!made.report && one.reference) {
                // The instrument was read: it is reported, and the page says why it is not compared.
                problem = made.result.error;
                // An unusable reference counts in the exit status even when the instrument itself
                // is then reported successfully.
                status = std::max(status, made.result.status);
                one.reference.reset();
                made = MakeBatchReport(one);
                if (made.report) {
                    made.report->referenceName = PathText(reference->filename());
                    made.report->comparison = "не сравнивалась: " + problem;
                }
            }
            if (made.report) {
                page = std::move(made.report);
            } else {
                // Reached when no reference was set or the attempt without it failed too. The
                // latest error becomes the reason, and the instrument gets a not-read page
                // although its file was found.
                status = std::max(status, made.result.status);
                problem = made.result.error;
            }
        }

        std::string reported;
        if (page) {
            row.read = true;
            row.source = "прибор";
            // The firmware version is found by its label, so this text must match the label in the
            // page's identity exactly; otherwise the cell stays empty.
            for (const auto& [label, value] : page->identity) {
                if (label == "Версия прошивки") row.firmware = value;
            }
            std::string differences;
            if (const auto count = DifferenceCount(*page)) {
                row.differences = std::to_string(*count);
                differences = ", отличий от эталона: " + row.differences;
            } else if (!problem.empty()) {
                row.differences = "не сравнивалась";
                differences = ", не сравнивалась с эталоном: " + problem;
            }
            reported = "в отчёте: конфигурация прочитана из прибора" + differences;
            ++out.read;
        } else {
            const std::string why = problem.empty() ? NotReadBecause(in) : problem;
            row.source = "не прочитан";
            row.firmware = None;
            const std::string state = StateText(in.state);
            // The state is put before the reason unless the reason already begins with it. With a
            // state "ошибка", the reason "нет ответа" becomes "ошибка: нет ответа", while "ошибка:
            // нет ответа" is left alone.
            row.state = state.empty() || why.rfind(state, 0) == 0 ? why : state + ": " + why;
            page = NotReadPage(request, in, why);
            reported = "в отчёте: конфигурация не прочитана — " + why;
            // An instrument without a configuration must not leave the run looking successful, so
            // Ok becomes LineFailed; a more specific status is kept.
            if (status == exit_status::Ok) status = exit_status::LineFailed;
        }
        summary.rows.push_back(std::move(row));
        out.instruments.push_back(std::move(*page));
        out.reported.push_back(std::move(reported));
        out.statuses.push_back(status);
        // Statuses are compared as numbers, so the largest code counts as the worst.
        out.status = std::max(out.status, status);
    }

    // Counts the rows made, not the indexes asked for: 5 selected with one out of range and 3 read
    // gives "4, прочитано 3".
    const std::size_t count = summary.rows.size();
    summary.identity = {
        {"Объект (тег)", request.tag},
        {"Порт", request.port.empty() ? None : request.port},
        {"Линия",
         request.lineFile.empty() ? std::string("список адресов") : PathText(request.lineFile.filename())},
        {"Приборов", std::to_string(count) + ", прочитано " + std::to_string(out.read)},
    };
    return out;
}

}  // namespace vok
