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

// The names of the limits the numbers of the settings pages keep; the limits themselves are
// data (EntryRule), carried by each number's row of the settings table (params/input_types.h).
enum class EntryKind { SetPoint, Hysteresis, Dplo, Dphi, Iolo, Iohi, InRlin, Icod, Other };

// One end of a limit: a constant plus one of the values the limits depend on, minus another.
// ScaleLow and ScaleHigh are the ends of the scale the set points are in: Iolo and Iohi in
// conditional units, else Dplo and Dphi; TypeLow and TypeHigh the input type's full range.
enum class LimitTerm : uint8_t { None, Dplo, Dphi, Iolo, Iohi, TypeLow, TypeHigh, ScaleLow, ScaleHigh };
struct LimitBound {
    LimitTerm plus = LimitTerm::None;
    LimitTerm minus = LimitTerm::None;
    int64_t constant = 0;
};

// The limits of one number: below low it becomes low, else above high it becomes high (with
// highLast, both are applied in turn and high has the last word); then, with grid, values beyond
// 999.9 (or below -99.9) keep whole units only. Without limited the number keeps only the width.
struct EntryRule {
    bool limited = false;
    LimitBound low{}, high{};
    bool highLast = false;
    bool grid = false;
};

// The rule each kind names, in the order of EntryKind.
constexpr EntryRule RuleOf(EntryKind kind) {
    using T = LimitTerm;
    switch (kind) {
        case EntryKind::SetPoint:
            return {true, {T::ScaleLow}, {T::ScaleHigh}, false, true};
        case EntryKind::Hysteresis:
            return {true, {}, {T::ScaleHigh, T::ScaleLow}, false, true};
        case EntryKind::Dplo:
            return {true, {T::TypeLow}, {T::Dphi, T::None, -1}};
        case EntryKind::Dphi:
            return {true, {T::Dplo, T::None, 1}, {T::TypeHigh}};
        case EntryKind::Iolo:
            return {true, {T::None, T::None, -9999}, {T::Iohi, T::None, -1}, true};
        case EntryKind::Iohi:
            return {true, {T::Iolo, T::None, 1}, {T::None, T::None, 99999}, true};
        case EntryKind::InRlin:
            return {true, {}, {T::None, T::None, 10000}};
        case EntryKind::Icod:
            return {true, {}, {T::None, T::None, 2000}};
        case EntryKind::Other:
            break;
    }
    return {};
}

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

// n held to a rule. The result always fits the width the value is read back with (16 bits in
// layout16, else 32), so an out-of-range number can never wrap into a different one.
int32_t LimitEntry(const EntryRule& rule, int64_t n, const LimitInputs& in);
inline int32_t LimitEntry(EntryKind kind, int64_t n, const LimitInputs& in) {
    return LimitEntry(RuleOf(kind), n, in);
}

// Raw units per shown unit of the numbers that keep this kind's limits, as the settings table
// declares them by their decimals: 100 for InRlin and Icod, else 10.
int ScaleOf(EntryKind kind);

// The whole way from the field's text to the stored value: separator normalisation, parsing,
// conversion and limits. nullopt when the text is not a number (the value is then not stored).
std::optional<int32_t> EntryFromText(std::string_view text, char separator, EntryKind kind,
                                     const LimitInputs& in);

}  // namespace vok
