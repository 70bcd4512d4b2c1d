// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "batch_measure.h"

#include <cstdio>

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
        std::fputs((said + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
    };
    const MeasureRunSummary summary = RunMeasure(run, say);
    switch (summary.result) {
        case MeasureRunResult::AllPollsGood:
            return exit_status::Ok;
        case MeasureRunResult::PollsFailed:
            return BatchFailure(exit_status::NotTaken,
                                QStringLiteral("опросов без ответа: %1 из %2").arg(summary.failed).arg(summary.polls));
        case MeasureRunResult::NoInstrument:
            return BatchFailure(exit_status::NoAnswer,
                                QStringLiteral("прибор на %1 не обнаружен").arg(line.ports.first()));
        case MeasureRunResult::CsvFailed:
            return BatchFailure(exit_status::CannotSave, QStringLiteral("файл %1 не записан").arg(line.csv));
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
