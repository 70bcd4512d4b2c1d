// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// A measurement run without the window, for scripts: connect to the instrument on one serial
// device, read its configuration, poll the measured value every 500 ms for a number of seconds and
// write one CSV line per poll (MeasurementRecord's lines), then report the statistics.
//
// Unlike the window's measurement, a failed poll does not end the run: it is written as a line
// with its reason and counted, and the next tick polls again, so a script learns how many polls
// the line lost. A line that has gone away (the device hung up or pulled out) ends the run there.
// Report lines (the search, the configuration read, the statistics) go to `say`.
// A CSV file that cannot be created is found out before the port is opened; a configuration read
// that fails ends the run before the first poll, as the lines would carry the wrong unit.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "link/serial_device.h"
#include "transfer/outcome.h"

namespace vok {

struct MeasureRun {
    std::string port;  // device path (or a Windows port name)
    uint8_t address = 1;
    uint32_t speed = 19200;  // one of SpeedTable
    int seconds = 1;         // polls are 2 per second
    std::string csv;         // UTF-8 path; "-" for standard output
};

// How the run ended: Done when every poll answered; PollsFailed (the counts in the outcome),
// InstrumentNotFound (the port did not open, or no instrument answered), OldFirmware (the version
// in the outcome), MeasureNotStarted, CsvNotWritten or OutputClosed ("-"), LineLost. The device
// is the run's port, the file its CSV path.
struct MeasureRunSummary {
    Outcome outcome = OutcomeOf(Result::InstrumentNotFound);
    int32_t version = 0;  // the firmware read from the instrument, when it answered
    uint64_t polls = 0;
    uint64_t failed = 0;
};

// device null: the platform's serial back-end. now: the clock of the CSV times (tests).
MeasureRunSummary RunMeasure(const MeasureRun& run, const std::function<void(std::string_view)>& say,
                             std::unique_ptr<SerialDevice> device = nullptr,
                             std::function<std::chrono::system_clock::time_point()> now = {});

}  // namespace vok
