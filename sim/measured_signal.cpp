// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "measured_signal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace vok::sim {

namespace {

// Full range of each input type 0..22 in tenths of its unit.
struct FullRange {
    int32_t low;
    int32_t high;
};
// The input type byte is the index: type 11 gives {-500, 13000}, that is -50.0..1300.0.
constexpr std::array<FullRange, 23> FullRanges{{
    {-500, 2000}, {-500, 2000},  {-500, 2000}, {-500, 2000},  {-500, 2000}, {-500, 2000},
    {-500, 6000}, {-500, 6000},  {-500, 6000}, {-500, 11000}, {-500, 6000}, {-500, 13000},
    {0, 17000},   {3000, 18000}, {0, 25000},   {0, 200},      {0, 500},     {0, 1000},
    {0, 10000},   {0, 200},      {40, 200},    {0, 50},       {0, 3200},
}};

// The cast through int16_t carries the sign into the wider result: bytes 0C FE form 0xFE0C and
// come out as -500.
int32_t Low16(const Memory& m, std::size_t at) {
    return static_cast<int16_t>(static_cast<uint16_t>(m[at] | m[at + 1] << 8));
}

// Each byte is widened to unsigned before its shift, so a high top byte does not shift into the
// sign bit of an int.
int32_t Word32(const Memory& m, std::size_t at) {
    return static_cast<int32_t>(static_cast<uint32_t>(m[at]) | static_cast<uint32_t>(m[at + 1]) << 8 |
                                static_cast<uint32_t>(m[at + 2]) << 16 |
                                static_cast<uint32_t>(m[at + 3]) << 24);
}

}  // namespace

SignalRange ConfiguredRange(const Memory& memory, bool layout32) {
    // These limits, 0.0..100.0 in tenths, remain when neither mode bit is set and the input type
    // lies beyond the table.
    int64_t low = 0;
    int64_t high = 1000;
    const uint8_t mode = memory[RangeModeOffset];
    // Bit 1 takes precedence: with both bits set, the conditional scale is used and the hand-set
    // range is ignored.
    if ((mode & 2) != 0) {
        low = layout32 ? Word32(memory, IoloOffset) : Low16(memory, IoloOffset);
        high = layout32 ? Word32(memory, IohiOffset) : Low16(memory, IohiOffset);
    } else if ((mode & 1) != 0) {
        low = Low16(memory, DploOffset);
        high = Low16(memory, DphiOffset);
    } else if (memory[InputTypeOffset] < FullRanges.size()) {
        low = FullRanges[memory[InputTypeOffset]].low;
        high = FullRanges[memory[InputTypeOffset]].high;
    }
    // Memory may hold the limits in reverse; swapping them keeps the span in LiveValue from going
    // negative.
    if (high < low) std::swap(low, high);
    // Tenths become thousandths, so 8000 turns into 800000. The product is taken in 64 bits
    // because a 32-bit limit times 100 can exceed int32_t.
    return {low * 100, high * 100};
}

int32_t LiveValue(const Memory& memory, bool layout32, double seconds) {
    const SignalRange r = ConfiguredRange(memory, layout32);
    const double mid = (static_cast<double>(r.low) + static_cast<double>(r.high)) / 2;
    const double span = static_cast<double>(r.high - r.low);
    // The amplitudes add up to at most 0.35 of the span either side of the middle. For 0..800000
    // the value starts at 400000 and stays within 120000..680000.
    const double wave = 0.30 * std::sin(2 * std::numbers::pi * seconds / 40.0) +
                        0.05 * std::sin(2 * std::numbers::pi * seconds / 6.1);
    const double value = std::round(mid + span * wave);
    // A wide configured range can exceed 32 bits, and converting an out-of-range double to int32_t
    // is undefined, so the value is clamped first.
    return static_cast<int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
}

}  // namespace vok::sim
