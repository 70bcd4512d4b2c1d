// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The record of a running measurement: the points of the trend, the statistics since Start and
// the optional CSV recording, all fed by the measurement's polls (MeasurementObserver).
//
// Start clears the trend and the statistics; Stop, and every disconnection, ends a recording.
// A poll that failed, or brought a value the display cannot show as a number (9999 units or
// more, shown as 0.000), is a gap in the trend and no part of the minimum, maximum or mean; a
// failed poll is counted as such. The statistics are shown in the labels StatMin, StatMax,
// StatMean, StatPolls, StatFailed and StatLast; the latching button RecordCsv is down while a
// recording runs.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/measurement.h"
#include "app/trend_series.h"
#include "params/instrument.h"
#include "store/line_file.h"
#include "store/local_time.h"
#include "view/controls.h"

namespace vok {

// One poll as the record keeps it.
struct PollSample {
    LocalTime time;
    std::optional<int32_t> value;  // thousandths of the unit; empty for a gap
    std::string shown;             // the value as Display shows it, without the leading blanks
    std::string unit;              // mUnit, without blanks (empty in conditional units)
    std::string state;             // "OK" or why there is no value
};

// The sample of a poll's outcome: the reason of a failure, and no number for a failure or for a
// value of 9999 units or more.
PollSample SampleOf(const PollOutcome& outcome, const LocalTime& time, std::string_view unit);

class MeasurementStatistics {
public:
    void Clear() { *this = {}; }
    void Add(const PollSample& sample, bool failed);

    uint64_t Polls() const { return polls_; }
    uint64_t Failed() const { return failed_; }
    uint64_t Values() const { return values_; }
    std::optional<int32_t> Min() const;
    std::optional<int32_t> Max() const;
    std::optional<double> Mean() const;  // thousandths
    const std::optional<LocalTime>& LastGood() const { return lastGood_; }

private:
    uint64_t polls_ = 0;
    uint64_t failed_ = 0;
    uint64_t values_ = 0;
    int32_t min_ = 0;
    int32_t max_ = 0;
    int64_t sum_ = 0;
    std::optional<LocalTime> lastGood_;
};

// The statistics as shown: a fixed caption beside each of the labels StatMin .. StatLast, which hold
// the values; numbers with the display's decimals and the unit, "—" while there is none. The
// command line prints caption and value as one line.
struct StatisticLine {
    const char* control;
    const char* caption;
    std::string value;
};
using StatisticsLines = std::array<StatisticLine, 6>;
StatisticsLines LinesOf(const MeasurementStatistics& statistics, const TInstrument& instrument,
                        std::string_view unit);

// RFC 4180: one header line, fields quoted only where they hold a comma, a quote or a line break,
// lines ended by CR LF. A poll without a value (no answer, an error, "не число") has its value
// field empty.
inline constexpr char CsvHeader[] = "Время,Значение,Единица,Состояние";
inline constexpr char CsvLineEnd[] = "\r\n";
std::string CsvLine(const PollSample& sample);

class MeasurementRecord : public MeasurementObserver {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    MeasurementRecord(Controls& controls, const TInstrument& instrument, Clock clock = {});

    void MeasurementStarted() override;
    void MeasurementPolled(const PollOutcome& outcome) override;
    void MeasurementStopped() override;

    // path UTF-8, "-" for standard output. Polls from now on are written to it until Stop (or
    // StopRecording). A file that cannot be created is reported in a message box; false then.
    bool StartRecording(const std::string& path);
    // Why the last recording could not start or broke off ("нет места на диске"); empty while
    // none has failed since StartRecording.
    const std::string& RecordingFailure() const { return failure_; }
    void StopRecording();
    bool Recording() const override { return csv_.IsOpen(); }
    const std::string& RecordingPath() const { return csv_.Path(); }

    const TrendSeries& Series() const { return series_; }
    const MeasurementStatistics& Statistics() const { return statistics_; }
    // The measuring range of ED in the unit of the display, as the bar uses it.
    std::pair<double, double> RangeLimits() const;
    std::string Unit() const;
    // The clock of the points and lines from now on (benchmarks run polls faster than the timer).
    void SetClock(Clock clock) { clock_ = std::move(clock); }

    // Called after every change of the series; cleared is true when it was emptied.
    std::function<void(bool cleared)> changed;

private:
    void ShowStatistics(std::string_view unit);

    Controls& controls_;
    const TInstrument& instrument_;
    Clock clock_;
    TrendSeries series_;
    MeasurementStatistics statistics_;
    LineFile csv_;
    bool running_ = false;
    std::optional<StatisticsLines> shown_;  // what the labels hold: only changes are written
    std::string unitLine_;                  // reused from poll to poll
    std::string failure_;
};

}  // namespace vok
