// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "batch_measure.h"

#include <csignal>
#include <cstdio>

#include "app/batch_runner.h"
#include "app/measure_run.h"
#include "batch.h"
#include "transfer/outcome.h"

namespace vok {

int RunMeasureAction(const CommandLine& line) {
    MeasureRun run;
    run.port = line.ports.first().toStdString();
    run.address = static_cast<uint8_t>(line.address);
    run.speed = static_cast<uint32_t>(line.speed);
    run.seconds = line.measureSeconds;
    run.csv = line.csv.toStdString();
    // Report lines go to standard error, so that "--csv -" leaves standard output to the CSV lines.
    const auto say = [](std::string_view text) {
        const QString said = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        PrintText(stderr, said + QLatin1Char('\n'));
    };
#ifndef _WIN32
    // A reader of "--csv -" that goes away (head -2) ends the run through the failed write, with
    // the CSV's status, rather than killing the program.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    const MeasureRunSummary summary = RunMeasure(run, say);
    const QString where = QString::fromStdString(WhereText(run.port, run.address, run.speed));
    switch (summary.result) {
        case MeasureRunResult::AllPollsGood:
            return exit_status::Ok;
        case MeasureRunResult::PollsFailed:
            return BatchFailure(
                exit_status::NotTaken,
                QStringLiteral("опросов без ответа: %1 из %2").arg(summary.failed).arg(summary.polls));
        case MeasureRunResult::NoInstrument:
            return BatchFailure(exit_status::NoAnswer,
                                QStringLiteral("прибор на %1 не обнаружен").arg(line.ports.first()));
        case MeasureRunResult::OldFirmware:
            return BatchFailure(exit_status::OldFirmware, QString::fromStdString(FirmwareRefused(
                                                              where.toStdString(), summary.version)));
        case MeasureRunResult::ReadFailed:
            return BatchFailure(exit_status::LineFailed,
                                QStringLiteral("чтение конфигурации с прибора %1 прервалось: прибор перестал "
                                               "отвечать; измерение не начато")
                                    .arg(where));
        case MeasureRunResult::CsvFailed:
            if (line.csv == QLatin1String("-"))
                return BatchFailure(
                    exit_status::CannotSave,
                    QStringLiteral("стандартный вывод не принимает строк CSV (закрыт?): измерение прервано"));
            return BatchFailure(exit_status::CannotSave,
                                summary.csvError.empty()
                                    ? QStringLiteral("файл %1 не записан").arg(line.csv)
                                    : QStringLiteral("файл %1 не записан: %2")
                                          .arg(line.csv, QString::fromStdString(summary.csvError)));
        case MeasureRunResult::LineLost:
            return BatchFailure(
                exit_status::LineFailed,
                QStringLiteral("опрос прибора на %1 прервался: %2")
                    .arg(line.ports.first(), QString::fromStdString(OutcomeText(OutcomeOf(Result::DeviceGone),
                                                                                Wording::CommandLine))));
    }
    return exit_status::CannotSave;
}

}  // namespace vok
