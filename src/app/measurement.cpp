// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "app/measurement.h"

#include <array>
#include <charconv>

#include "app/connection.h"
#include "transfer/configuration_transfer.h"
#include "view/report_line.h"

namespace vok {

namespace {

// Decimals by the whole part q = v / 1000, first row whose bound q reaches.
struct DecimalsRow {
    int32_t fromWholeUnits;
    int decimals;
};
constexpr std::array<DecimalsRow, 4> DecimalsTable{{{999, 0}, {99, 1}, {9, 2}, {INT32_MIN, 3}}};
constexpr int32_t OverRange = 9999;  // from here on the display shows 0.000

// printf's "%4.<decimals>f" with a point whatever the process locale: the window toolkit sets
// the user's locale, in which printf would write a comma.
std::string FixedPoint(double value, int decimals) {
    std::array<char, 64> digits{};
    auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                      std::chars_format::fixed, decimals);
    std::string text(digits.data(), error == std::errc() ? end : digits.data());
    if (text.size() < 4) text.insert(0, 4 - text.size(), ' ');
    return text;
}

int BarPosition(int32_t v, const TInstrument& instrument) {
    int64_t offset = v;
    int64_t span = 0;
    if ((instrument.ED[RangeModeByte] & ConditionalUnits) != 0) {
        // Counts from zero, not from Iolo.
        span = int64_t{instrument.ReadRangeWord(IohiSlot)} - instrument.ReadRangeWord(IoloSlot);
    } else {
        const int64_t low = instrument.ReadLow16(DploSlot);
        span = instrument.ReadLow16(DphiSlot) - low;
        offset = v - 100 * low;
    }
    // An empty range has no position; a value below the range shows an empty bar.
    if (span == 0) return 0;
    const int64_t p = offset / span;
    if (p < 0) return 0;
    return p > 100 ? 100 : static_cast<int>(p);
}

}  // namespace

MeasuredView FormatMeasured(int32_t v, const TInstrument& instrument) {
    const int32_t whole = v / 1000;
    int decimals = 3;
    if (whole >= OverRange) {
        v = 0;
    } else {
        for (const DecimalsRow& row : DecimalsTable) {
            if (whole >= row.fromWholeUnits) {
                decimals = row.decimals;
                break;
            }
        }
    }
    return {FixedPoint(v * 0.001, decimals), BarPosition(v, instrument)};
}

// The first register is the high half, each register most significant byte first.
int32_t MeasuredValueOf(const std::array<uint16_t, 2>& registers) {
    return static_cast<int32_t>(uint32_t{registers[0]} << 16 | registers[1]);
}

Measurement::Measurement(ModbusMaster& master, TInstrument& instrument, Controls& controls,
                         Connection& connection, ConfigurationTransfer& transfer)
    : master_(master),
      instrument_(instrument),
      controls_(controls),
      connection_(connection),
      transfer_(transfer) {}

void Measurement::StartClick() {
    // Measuring starts even when the read failed: with no instrument the first poll ends it.
    transfer_.ReadConfiguration();
    StartMeasurement();
    controls_.setStatus(4, "Старт измерения");
}

void Measurement::StopClick() {
    StopMeasurement();
    controls_.setStatus(4, "Останов измерения");
}

void Measurement::TimReadMGRTimer() {
    if (!PollMeasurement(true)) StopClick();
}

void Measurement::StartMeasurement() {
    controls_.startTimer("TimReadMGR", 500);
    connection_.Target().SetState(stMeasuring);
    failedInRow_ = 0;
    controls_.setText("Display", "0");
    controls_.setPosition("MeasureLine", 0);
    if (observer_ != nullptr) observer_->MeasurementStarted();
}

void Measurement::StopMeasurement() {
    controls_.stopTimer("TimReadMGR");
    connection_.Target().ClearState(stMeasuring);
    PollMeasurement(false);
    if (observer_ != nullptr) observer_->MeasurementStopped();
}

bool Measurement::PollMeasurement(bool read) {
    if (!read) {
        controls_.setText("Display", "    0.0");
        controls_.setPosition("MeasureLine", 0);
        return true;
    }
    std::array<uint16_t, 2> registers{};
    const uint8_t status =
        master_.ReadRegisters(connection_.Address(), RegMeasured, 2, LogRequest | LogReply, registers);
    // Given up by the operator: nothing is known of the instrument, and nothing is recorded.
    if (status != E_noer && cancel_ != nullptr && cancel_->Cancelled()) return true;
    if (status != E_noer) {
        ++failedInRow_;
        if (observer_ != nullptr) observer_->MeasurementPolled({status, 0, {}});
        // A disconnection during the poll (the device gone) has ended measuring already.
        if (observer_ != nullptr && observer_->Recording() && connection_.Target().HasState(stMeasuring) &&
            failedInRow_ < FailedPollsEndingRecording) {
            controls_.setStatus(4, FormatLine("Прибор не ответил, опрос продолжается (%d из %d)",
                                              failedInRow_, FailedPollsEndingRecording));
            return true;
        }
        controls_.setStatus(4, OutcomeText(Result::NotConnected));
        connection_.Disconnect();
        return false;
    }
    if (failedInRow_ > 0) controls_.setStatus(4, "Прибор снова отвечает");
    failedInRow_ = 0;
    const int32_t v = MeasuredValueOf(registers);
    const MeasuredView view = FormatMeasured(v, instrument_);
    controls_.setText("Display", view.display);
    controls_.setPosition("MeasureLine", view.bar);
    if (observer_ != nullptr) observer_->MeasurementPolled({E_noer, v, view.display});
    return true;
}

}  // namespace vok
