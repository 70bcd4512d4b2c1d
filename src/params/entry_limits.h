// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// What a typed number becomes in the image: the conversion to the raw integer (tenths or
// hundredths) and the limits of each kind of numeric parameter. Pure functions over plain values,
// so that they can be checked and fuzzed without an instrument record or a window.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vok {

enum class EntryKind { SetPoint, Hysteresis, Dplo, Dphi, Iolo, Iohi, InRlin, Icod, Other };

// What the limits depend on, read from ED with the widths of the active layout.
struct LimitInputs {
    bool conditional = false;  // bit 1 of ED byte 6: set points in conditional units
    bool layout32 = false;
    int64_t dplo = 0, dphi = 0, iolo = 0, iohi = 0;
    int64_t lo = 0, hi = 0;  // full range of the input type, tenths
};

// v * scale, nudged by 0.001 away from zero and truncated toward zero, so that 0.7 gives 7 tenths
// although 0.7f * 10 lies a little below 7. Huge values saturate instead of overflowing; NaN is 0.
int64_t ScaleToRaw(float v, int scale);

// The limits of a kind, in their fixed order, then the grid rule for set points and hysteresis.
// The result always fits the width the value is read back with (16 bits in layout16, else 32),
// so an out-of-range number can never wrap into a different one.
int32_t LimitEntry(EntryKind kind, int64_t n, const LimitInputs& in);

// Raw units per shown unit: 100 for InRlin and Icod, else 10.
int ScaleOf(EntryKind kind);

// The whole way from the field's text to the stored value: separator normalisation, parsing,
// conversion and limits. nullopt when the text is not a number (the value is then not stored).
std::optional<int32_t> EntryFromText(std::string_view text, char separator, EntryKind kind,
                                     const LimitInputs& in);

}  // namespace vok
