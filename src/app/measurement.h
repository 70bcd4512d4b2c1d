// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Measurement mode: the live value read every 500 ms, shown with as many decimals as its size
// allows and placed on the bar MeasureLine as a percentage of the measuring range.
//
// A failed poll ends measuring and the connection, unless a recording runs: then it is a gap in
// the record and measuring goes on, until FailedPollsEndingRecording polls in a row have failed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "modbus/master.h"
#include "params/instrument.h"
#include "view/controls.h"

namespace vok {

class Connection;
class ConfigurationTransfer;

// What the page shows for a value v in thousandths of the display unit, with the range of ED:
// the text as "%4.<n>f" gives it with a point, whatever the locale, and the bar position. A value
// of 9999 units or more shows as 0.000 and counts as 0; above the range the bar is full, below it
// or for an empty range it is empty. No state, no I/O.
struct MeasuredView {
    std::string display;
    int bar = 0;  // 0..100
};
MeasuredView FormatMeasured(int32_t v, const TInstrument& instrument);

// The measured value in the two registers read at RegMeasured, the high one first.
int32_t MeasuredValueOf(const std::array<uint16_t, 2>& registers);

// What one poll brought, for those who keep a record of the measurement.
struct PollOutcome {
    uint8_t status = E_nrpl;   // the request status; 0 success
    int32_t value = 0;         // thousandths of the unit, with status 0
    std::string_view display;  // as Display shows it, with status 0
};

// Told of every start, poll and stop, in that order; the trend, the statistics and the CSV
// recording listen here. A failed poll is told before the disconnection it causes.
class MeasurementObserver {
public:
    virtual ~MeasurementObserver() = default;
    virtual void MeasurementStarted() = 0;
    virtual void MeasurementPolled(const PollOutcome& outcome) = 0;
    virtual void MeasurementStopped() = 0;
    // A recording runs: a failed poll is then a gap, and measuring goes on.
    virtual bool Recording() const { return false; }
};

// While a recording runs, measuring ends only when this many polls in a row have failed.
inline constexpr int FailedPollsEndingRecording = 5;

class Measurement {
public:
    Measurement(ModbusMaster& master, TInstrument& instrument, Controls& controls, Connection& connection,
                ConfigurationTransfer& transfer);

    void StartClick();
    void StopClick();
    void TimReadMGRTimer();
    void StartMeasurement();
    void StopMeasurement();
    bool PollMeasurement(bool read);

    void SetObserver(MeasurementObserver* observer) { observer_ = observer; }
    // The operator's cancel: a poll it ends is no failed poll. The operation's end stops measuring.
    void SetCancel(const LineCancel* cancel) { cancel_ = cancel; }

private:
    ModbusMaster& master_;
    TInstrument& instrument_;
    Controls& controls_;
    Connection& connection_;
    ConfigurationTransfer& transfer_;
    MeasurementObserver* observer_ = nullptr;
    const LineCancel* cancel_ = nullptr;
    int failedInRow_ = 0;
};

}  // namespace vok
