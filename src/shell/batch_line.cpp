// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "batch_line.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "app/instrument_line.h"
#include "batch.h"
#include "link/com_port.h"
#include "store/file_store.h"
#include "store/line_file.h"
#include "view/report_line.h"

namespace vok {

namespace {

// Runs one batch action over the instruments of a line and returns the program's exit status.
// RunLineBatch() has Build() fill an InstrumentLine from a line file or an address list, then
// passes the indexes of its instruments to the action. Save, compare and write finish in one call
// and leave their results in the instruments, which Report() prints afterwards. Measure() instead
// polls in rounds half a second apart, records to the CSV and prints its own summary. A failed
// Build() ends the run before an action starts.
constexpr auto RoundInterval = std::chrono::milliseconds(500);

void Print(std::FILE* stream, const std::string& line) {
    std::fputs((QString::fromStdString(line) + QLatin1Char('\n')).toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

std::filesystem::path PathOf(const QString& name) { return std::filesystem::path(name.toStdU16String()); }

// With the tag "T1" the text "ok" becomes "T1: ok"; with an empty tag it stays "ok".
std::string Named(const LineInstrument& in, const std::string& text) {
    return in.plan.tag.empty() ? text : in.plan.tag + ": " + text;
}

// The line file or the address list as the instruments of a line; a status other than Ok when
// the file cannot be used.
int Build(const CommandLine& line, InstrumentLine& out) {
    // A line file takes precedence: on this path the address list and the speed option are not
    // read.
    if (!line.lineFile.isEmpty()) {
        const std::filesystem::path file = PathOf(line.lineFile);
        std::string text, problem;
        if (!ReadWholeFile(file, text, problem))
            return BatchFailure(exit_status::NoFile,
                                QStringLiteral("файл линии %1 не открыт: %2")
                                    .arg(line.lineFile, QString::fromStdString(problem)));
        const ParsedLinePlan parsed = ParseLinePlanText(text);
        if (!parsed.ok)
            return BatchFailure(exit_status::BadFile,
                                QStringLiteral("файл линии %1 не годится: %2")
                                    .arg(line.lineFile, QString::fromStdString(parsed.problem)));
        out.SetPlan(parsed.plan);
        out.file = file;
        // Stands after SetPlan() so that a port given on the command line has the last word.
        if (!line.ports.isEmpty()) out.port = line.ports.first().toStdString();
        if (out.port.empty())
            return BatchFailure(
                exit_status::Usage,
                QStringLiteral("в файле линии %1 не указан порт: задайте --port PATH").arg(line.lineFile));
        return exit_status::Ok;
    }
    // The port list must not be empty here, as first() needs an element.
    out.port = line.ports.first().toStdString();
    int speedIndex = 3;  // 19200 bit/s, as for one instrument
    // A speed that is not in the table leaves the index at 3.
    for (std::size_t i = 0; i < SpeedTable.size(); ++i) {
        if (SpeedTable[i] == static_cast<uint32_t>(line.speed)) speedIndex = static_cast<int>(i);
    }
    for (const uint8_t address : line.addresses) {
        LineInstrument in;
        in.plan.address = address;
        in.plan.speedIndex = speedIndex;
        out.instruments.push_back(std::move(in));
    }
    return exit_status::Ok;
}

// Each instrument's lines: what it found and its result on standard output, a failure on
// standard error.
void Report(const InstrumentLine& on, std::FILE* results) {
    for (const LineInstrument& in : on.instruments) {
        for (const std::string& detail : in.details) Print(results, Named(in, detail));
        switch (in.state) {
            // A difference is a finding, not a failure, so it is printed with the results.
            case InstrumentState::Done:
            case InstrumentState::Different:
                Print(results, Named(in, in.result));
                break;
            default:
                BatchFailure(in.status != exit_status::Ok ? in.status : exit_status::LineFailed,
                             QString::fromStdString(Named(in, in.result)));
                break;
        }
    }
}

// The exit status is the highest one met: those the instruments have after the start, then
// NotTaken if a poll went unanswered. A recording error overrides it with CannotSave.
int Measure(const CommandLine& line, InstrumentLine& on, const std::vector<std::size_t>& all) {
    const std::string csv = line.csv.toStdString();
    std::string problem;
    // Found out before the port is opened, as for one instrument.
    if (!LineFile::CanCreate(csv, problem))
        return BatchFailure(
            exit_status::CannotSave,
            QStringLiteral("файл %1 не записан: %2").arg(line.csv, QString::fromStdString(problem)));
#ifndef _WIN32
    // When the CSV goes to a pipe whose reader has closed, the default action of SIGPIPE would end
    // the process at once; ignored, the write fails with an error and the code below still runs.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    on.StartMeasuring(all);
    int worst = exit_status::Ok;
    // Taken before the rounds, so that an instrument that failed at the start counts even when the
    // others measure on.
    for (const LineInstrument& in : on.instruments) worst = std::max(worst, in.status);
    if (!on.Measuring()) {
        // Nothing is being measured, so there is no summary to print; the reasons go to standard
        // error, away from the CSV.
        Report(on, stderr);
        return worst == exit_status::Ok ? exit_status::NoAnswer : worst;
    }
    if (!on.StartRecording(csv, problem)) {
        // Measuring has already started at this point and has to be ended before the early return.
        on.StopMeasuring();
        return BatchFailure(
            exit_status::CannotSave,
            QStringLiteral("файл %1 не записан: %2").arg(line.csv, QString::fromStdString(problem)));
    }
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::seconds(line.measureSeconds);
    // The first round is due half a second after the start and one due exactly at the end still
    // runs: 2 seconds give rounds at 0.5, 1.0, 1.5 and 2.0 s, while 0 seconds give none. The loop
    // ends early once no instrument is measuring or the recording has failed.
    for (auto tick = start + RoundInterval; tick <= end && on.Measuring() && on.RecordingError().empty();) {
        std::this_thread::sleep_until(tick);
        on.MeasureRound();
        // As the window's timer: rounds that fell due during a long one are not made up for.
        const auto after = std::chrono::steady_clock::now();
        // Moves on at least one step and stays on the half-second grid: a round due at 0.5 s that
        // ends at 1.2 s is followed by the one at 1.5 s, and the one at 1.0 s is dropped.
        do tick += RoundInterval;
        while (tick <= after);
    }
    on.StopMeasuring();
    // The result lines go to standard error, so that "--csv -" leaves standard output to the CSV.
    for (const LineInstrument& in : on.instruments) {
        // An instrument that failed before its first poll has no counts to show; the next loop
        // prints its reason instead.
        if (in.state == InstrumentState::Failed && in.polls == 0) continue;
        Print(stderr,
              Named(in, FormatLine("опросов %llu, без ответа %llu", static_cast<unsigned long long>(in.polls),
                                   static_cast<unsigned long long>(in.failedPolls))));
        if (in.failedPolls > 0) worst = std::max(worst, exit_status::NotTaken);
    }
    for (const LineInstrument& in : on.instruments) {
        if (in.polls == 0 && in.state != InstrumentState::None)
            BatchFailure(in.status, QString::fromStdString(Named(in, in.result)));
    }
    if (!on.RecordingError().empty()) {
        return BatchFailure(exit_status::CannotSave,
                            QStringLiteral("файл %1 не записан: %2")
                                .arg(line.csv, QString::fromStdString(on.RecordingError())));
    }
    return worst;
}

}  // namespace

int RunLineBatch(const CommandLine& line) {
    InstrumentLine on;
    if (const int built = Build(line, on); built != exit_status::Ok) return built;
    std::vector<std::size_t> all;
    for (std::size_t i = 0; i < on.instruments.size(); ++i) all.push_back(i);
    const OnFailure onFailure = line.stopOnFailure ? OnFailure::Stop : OnFailure::GoOn;
    int status = exit_status::Ok;
    if (line.batch == QLatin1String("save")) {
        status = on.Save(all, PathOf(line.save), onFailure);
    } else if (line.batch == QLatin1String("compare")) {
        // Compare() gets an empty path in place of line.compare when compareReferences is set;
        // Write() below gets one when no file to load was given.
        status = on.Compare(all, line.compareReferences ? std::filesystem::path() : PathOf(line.compare),
                            onFailure);
    } else if (line.batch == QLatin1String("write")) {
        status = on.Write(all, line.load.isEmpty() ? std::filesystem::path() : PathOf(line.load), onFailure);
    } else if (line.batch == QLatin1String("measure")) {
        // Returns past the Report() below: Measure() has printed its own lines, and more on
        // standard output could mix with the CSV.
        return Measure(line, on, all);
    } else {
        return BatchFailure(exit_status::Usage, QStringLiteral("неизвестное действие %1").arg(line.batch));
    }
    Report(on, stdout);
    return status;
}

}  // namespace vok
