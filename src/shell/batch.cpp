// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "batch.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/configuration_file.h"
#include "app/report_batch.h"
#include "batch_line.h"
#include "batch_measure.h"
#include "link/com_port.h"
#include "report_document.h"
#include "store/file_store.h"
#include "store/local_time.h"
#ifdef _WIN32
#include "console_win32.h"
#endif

namespace vok {

namespace {

void Print(std::FILE* stream, const std::string& line) {
    PrintText(stream, QString::fromStdString(line) + QLatin1Char('\n'));
}

std::filesystem::path PathOf(const QString& name) { return std::filesystem::path(name.toStdU16String()); }

BatchRunner Runner(const CommandLine& line) {
    BatchLink link;
    link.device = line.ports.first().toStdString();
    link.address = static_cast<uint8_t>(line.address);
    for (std::size_t i = 0; i < SpeedTable.size(); ++i) {
        if (SpeedTable[i] == static_cast<uint32_t>(line.speed)) link.speedIndex = static_cast<int>(i);
    }
    return BatchRunner(link);
}

// What the runner found: the output lines, then the failure line; the status.
int Finish(const BatchResult& result) {
    for (const std::string& output : result.output) Print(stdout, output);
    std::fflush(stdout);
    if (!result.error.empty()) return BatchFailure(result.status, QString::fromStdString(result.error));
    return result.status;
}

int SpeedIndexOf(int speed) {
    for (std::size_t i = 0; i < SpeedTable.size(); ++i) {
        if (SpeedTable[i] == static_cast<uint32_t>(speed)) return static_cast<int>(i);
    }
    return 3;
}

// The report of a configuration file (the one just saved, or the --load file), written whole.
BatchResult Report(const CommandLine& line, const QString& configuration, ReportSource source) {
    BatchReportRequest request;
    request.configuration = PathOf(configuration);
    request.source = source;
    if (!line.ports.isEmpty()) request.port = line.ports.first().toStdString();
    request.address = line.address;
    request.speedIndex = SpeedIndexOf(line.speed);
    if (!line.compare.isEmpty()) request.reference = PathOf(line.compare);
    request.tag = line.tag.toStdString();
    request.operatorName = line.operatorName.toStdString();
    request.made = LocalCalendarNow();
    const BatchReport made = MakeBatchReport(request);
    if (!made.report) return made.result;
    const ReportSheet sheet{*made.report, QImage()};
    const QByteArray pdf = ReportPdf({&sheet, 1}, QString::fromStdString(made.report->title));
    if (pdf.isEmpty()) {
        BatchResult failed;
        failed.status = exit_status::CannotSave;
        failed.error = "отчёт " + PathText(PathOf(line.report)) + " не сохранён: PDF не получился";
        return failed;
    }
    return WriteReport(PathOf(line.report),
                       std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())));
}

// A reference that cannot be read or used, and a report that cannot be written, are found out
// before the instrument is asked.
BatchResult CheckReport(const CommandLine& line) {
    if (BatchResult target = CheckReportTarget(PathOf(line.report)); target.status != exit_status::Ok)
        return target;
    if (line.compare.isEmpty()) return {};
    std::string text, problem;
    BatchResult result;
    if (!ReadWholeFile(PathOf(line.compare), text, problem)) {
        result.status = exit_status::NoFile;
        result.error = "эталон " + PathText(PathOf(line.compare)) + " не открыт: " + problem;
    } else if (std::string refused = CheckConfiguration(ParseConfigurationText(text)); !refused.empty()) {
        result.status = exit_status::BadFile;
        result.error = "эталон " + PathText(PathOf(line.compare)) + " не годится: " + refused;
    }
    return result;
}

int RunSave(const CommandLine& line) {
    if (line.report.isEmpty()) return Finish(Runner(line).Save(PathOf(line.save)));
    if (BatchResult checked = CheckReport(line); checked.status != exit_status::Ok) return Finish(checked);
    BatchResult saved = Runner(line).Save(PathOf(line.save));
    if (saved.status != exit_status::Ok) return Finish(saved);
    BatchResult reported = Report(line, line.save, ReportSource::Instrument);
    reported.output.insert(reported.output.begin(), saved.output.begin(), saved.output.end());
    return Finish(reported);
}

int RunReport(const CommandLine& line) {
    if (BatchResult checked = CheckReport(line); checked.status != exit_status::Ok) return Finish(checked);
    return Finish(Report(line, line.load, ReportSource::File));
}
int RunWrite(const CommandLine& line) { return Finish(Runner(line).Write(PathOf(line.load))); }
int RunCompare(const CommandLine& line) { return Finish(Runner(line).Compare(PathOf(line.compare))); }

struct BatchAction {
    QString name;  // CommandLine::batch
    int (*run)(const CommandLine&);
};

// One row per action; the option that asks for an action sets CommandLine::batch to its name.
const std::vector<BatchAction> Actions{
    {QStringLiteral("save"), RunSave},       {QStringLiteral("write"), RunWrite},
    {QStringLiteral("compare"), RunCompare}, {QStringLiteral("measure"), RunMeasureAction},
    {QStringLiteral("report"), RunReport},
};

}  // namespace

std::unique_ptr<QCoreApplication> BatchApplication(int& argc, char** argv, const CommandLine& line) {
    if (line.report.isEmpty()) return std::make_unique<QCoreApplication>(argc, argv);
#ifndef _WIN32
    // Windows draws without a display on its own platform; elsewhere the offscreen one needs none.
    bool platformGiven = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            platformGiven = true;
    }
    if (!platformGiven) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    // Its start warns of what a headless run lacks (no XDG_RUNTIME_DIR under a bare ssh or cron),
    // which would be a second line beside the batch's one line on standard error.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                std::fputs((message + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
        });
    auto application = std::make_unique<QGuiApplication>(argc, argv);
    qInstallMessageHandler(previous);
    return application;
}

int RunBatch(const CommandLine& line) {
    if (line.OnALine()) return RunLineBatch(line);
    for (const BatchAction& action : Actions) {
        if (action.name == line.batch) return action.run(line);
    }
    return BatchFailure(exit_status::Usage, QStringLiteral("неизвестное действие %1").arg(line.batch));
}

}  // namespace vok
