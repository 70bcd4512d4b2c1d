// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The live measured value of the simulated instrument: a slow wave in thousandths of the display
// unit that stays inside the measuring range its memory configures, so that the configurator's
// digits and bar move.
#pragma once

#include <cstdint>

#include "configured_image.h"

namespace vok::sim {

// Both limits in thousandths of the unit, low <= high.
struct SignalRange {
    int64_t low;
    int64_t high;
};

// Conditional units (byte 6 bit 1): Iolo..Iohi; a range set by hand (bit 0): Dplo..Dphi; otherwise
// the input type's full range.
SignalRange ConfiguredRange(const Memory& memory, bool layout32);

// The value seconds after the start; within the middle 70 % of the range.
int32_t LiveValue(const Memory& memory, bool layout32, double seconds);

}  // namespace vok::sim
