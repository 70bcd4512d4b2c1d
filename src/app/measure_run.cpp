// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "app/measure_run.h"

#include <algorithm>
#include <thread>

#include "app/measurement_record.h"
#include "app/session.h"
#include "store/line_file.h"
#include "view/silent_view.h"

namespace vok {

namespace {

// Runs a whole measurement on the calling thread: checks that the CSV can be created, connects,
// reads the configuration, polls on a fixed time grid and sums up how it ended. Each poll's
// outcome goes to the record, which keeps the statistics and writes the lines. The first step that
// fails returns early, and the returns past the connection check disconnect first. Session and
// record work on one instrument, so the configuration must be read before polling for the lines to
// carry its unit.
constexpr auto PollInterval = std::chrono::milliseconds(500);

int SpeedIndexOf(uint32_t speed) {
    const auto* found = std::find(SpeedTable.begin(), SpeedTable.end(), speed);
    // The position in SpeedTable counted from 0, or -1 for a speed that is not in the table.
    return found == SpeedTable.end() ? -1 : static_cast<int>(found - SpeedTable.begin());
}

// The caller owns display because outcome.display is only a view of it: the text must live until
// the record has used the outcome, and the next successful poll overwrites it. A failed read
// carries only its status.
PollOutcome Poll(Session& app, std::string& display) {
    PollOutcome outcome;
    std::array<uint16_t, 2> registers{};
    outcome.status =
        app.master.ReadRegisters(app.Address(), RegMeasured, 2, LogRequest | LogReply, registers);
    if (outcome.status == E_noer) {
        outcome.value = MeasuredValueOf(registers);
        display = FormatMeasured(outcome.value, app.instrument).display;
        outcome.display = display;
    }
    return outcome;
}

// Standard output that takes no more lines is told apart from a file.
Result CsvFailure(const MeasureRun& run) {
    return run.csv == "-" ? Result::OutputClosed : Result::CsvNotWritten;
}

}  // namespace

MeasureRunSummary RunMeasure(const MeasureRun& run, const std::function<void(std::string_view)>& say,
                             std::unique_ptr<SerialDevice> device,
                             std::function<std::chrono::system_clock::time_point()> now) {
    // The record keeps references to the view and the instrument, so both are declared before it
    // and destroyed after it.
    TInstrument instrument;
    SilentView view(say);
    Session app(instrument, view, view, std::move(device));
    MeasurementRecord record(view, instrument, std::move(now));
    instrument.InitDefaults();
    app.refresh.ShowAll(true);
    app.portListing.ListPorts({{run.port, ""}});
    app.ShowSpeed(SpeedIndexOf(run.speed));
    app.shown.address = run.address;

    MeasureRunSummary summary;
    summary.outcome.device = run.port;
    summary.outcome.file = run.csv;
    if (!LineFile::CanCreate(run.csv, summary.outcome.failure)) {
        summary.outcome.result = CsvFailure(run);
        return summary;
    }
    // The version check, then the configuration, as "Подключить" does.
    const Outcome connected = app.Connect();
    if (connected) app.ReadConfiguration();
    summary.version = instrument.Version;
    summary.outcome.version = instrument.Version;
    if (!app.Connected()) {
        // Other failures keep the InstrumentNotFound that the summary starts with.
        if (connected.result == Result::OldFirmware) summary.outcome.result = Result::OldFirmware;
        return summary;
    }
    if (!app.shown.HasState(stConfigRead)) {
        app.connection.Disconnect();
        summary.outcome.result = Result::MeasureNotStarted;
        return summary;
    }
    // CanCreate above does not open the record's file. That happens here, so it can still fail.
    if (!record.StartRecording(run.csv)) {
        app.connection.Disconnect();
        summary.outcome.result = CsvFailure(run);
        summary.outcome.failure = record.RecordingFailure();
        return summary;
    }
    record.MeasurementStarted();
    std::string display;
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::seconds(run.seconds);
    bool lost = false;
    // The end counts as a tick: 3 seconds give ticks at 500, 1000 and so on to 3000 ms, six polls
    // if none overruns.
    for (auto tick = start + PollInterval; tick <= end && record.Recording() && !lost;) {
        std::this_thread::sleep_until(tick);
        record.MeasurementPolled(Poll(app, display));
        // A line that has gone answers no later poll: the run ends with its loss.
        lost = !app.shown.HasState(stConnected);
        // As the window's timer: ticks that fell due during a long poll are not made up for.
        const auto after = std::chrono::steady_clock::now();
        // Whole intervals keep the grid tied to start. If the poll of tick 500 returns at 1200 ms,
        // tick goes to 1000, which is past, and then to 1500.
        do tick += PollInterval;
        while (tick <= after);
    }
    // Taken before MeasurementStopped, which closes the CSV and would make a good run look like a
    // broken one.
    const bool written = record.Recording();
    record.MeasurementStopped();
    app.connection.Disconnect();

    const MeasurementStatistics& statistics = record.Statistics();
    for (const StatisticLine& line : LinesOf(statistics, instrument, record.Unit()))
        say(std::string(line.caption) + ' ' + line.value);
    summary.polls = statistics.Polls();
    summary.failed = statistics.Failed();
    summary.outcome.polls = summary.polls;
    summary.outcome.failedPolls = summary.failed;
    // A failed CSV outranks a lost line, and a lost line outranks failed polls.
    if (!written) {
        summary.outcome.result = CsvFailure(run);
        summary.outcome.failure = record.RecordingFailure();
    } else if (lost) {
        summary.outcome.result = Result::LineLost;
    } else {
        summary.outcome.result = summary.failed == 0 ? Result::Done : Result::PollsFailed;
    }
    return summary;
}

}  // namespace vok
