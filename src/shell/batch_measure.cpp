// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "batch_measure.h"

#include <csignal>
#include <cstdio>

#include "app/batch_runner.h"
#include "app/measure_run.h"
#include "batch_failure.h"

namespace vok {

namespace {

// The exit status of each way a run can fail.
int StatusOf(Result result) {
    switch (result) {
        case Result::PollsFailed:
            return exit_status::NotTaken;
        case Result::InstrumentNotFound:
            return exit_status::NoAnswer;
        case Result::OldFirmware:
            return exit_status::OldFirmware;
        case Result::MeasureNotStarted:
        case Result::LineLost:
            return exit_status::LineFailed;
        case Result::CsvNotWritten:
        case Result::OutputClosed:
        default:
            return exit_status::CannotSave;
    }
}

}  // namespace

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
    const Outcome& outcome = summary.outcome;
    return outcome
               ? exit_status::Ok
               : BatchFailure(StatusOf(outcome.result), outcome, WhereText(run.port, run.address, run.speed));
}

}  // namespace vok
