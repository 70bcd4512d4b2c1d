// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "params/entry_limits.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "params/number_text.h"

namespace vok {
namespace {

// Far beyond every limit, still exact in a double and far from the ends of int64.
constexpr double Saturation = 1e15;

int64_t Clamp(int64_t n, int64_t low, int64_t high) { return std::max(low, std::min(n, high)); }

// Values beyond 999.9 (or below -99.9) keep whole units only.
int64_t Grid(int64_t n) { return (n < -999 || n > 9999) ? (n / 10) * 10 : n; }

}  // namespace

int64_t ScaleToRaw(float v, int scale) {
    // NaN has to leave here: std::clamp would pass it on, and converting it to an integer is
    // undefined.
    if (std::isnan(v)) return 0;
    const double scaled = static_cast<double>(v) * scale;
    const double nudged = scaled >= 0 ? scaled + 0.001 : scaled - 0.001;
    // Saturating comes before the cast, since converting a double outside int64 is undefined; an
    // infinity ends at 1e15 with its sign.
    return static_cast<int64_t>(std::clamp(nudged, -Saturation, Saturation));
}

namespace {

int64_t TermValue(LimitTerm term, const LimitInputs& in) {
    switch (term) {
        case LimitTerm::None:
            return 0;
        case LimitTerm::Dplo:
            return in.dplo;
        case LimitTerm::Dphi:
            return in.dphi;
        case LimitTerm::Iolo:
            return in.iolo;
        case LimitTerm::Iohi:
            return in.iohi;
        case LimitTerm::TypeLow:
            return in.lo;
        case LimitTerm::TypeHigh:
            return in.hi;
        case LimitTerm::ScaleLow:
            return in.conditional ? in.iolo : in.dplo;
        case LimitTerm::ScaleHigh:
            return in.conditional ? in.iohi : in.dphi;
    }
    return 0;
}

// For a hysteresis maximum in input units, dplo -500 and dphi 2000 give 2000 - (-500) + 0 = 2500.
int64_t BoundValue(const LimitBound& bound, const LimitInputs& in) {
    return TermValue(bound.plus, in) - TermValue(bound.minus, in) + bound.constant;
}

}  // namespace

int32_t LimitEntry(const EntryRule& rule, int64_t n, const LimitInputs& in) {
    if (rule.limited) {
        const int64_t low = BoundValue(rule.low, in), high = BoundValue(rule.high, in);
        // The order matters only when low exceeds high. For Iolo with iohi -20000, low is -9999
        // and high -20001: an entry of -15000 rises to -9999, then drops to -20001, staying below
        // iohi. The other branch would stop at -9999.
        if (rule.highLast) {
            if (n < low) n = low;
            if (n > high) n = high;
        } else if (n < low) {
            n = low;
        } else if (n > high) {
            n = high;
        }
        // Runs after the limits, so a limit is cut to whole units too: 12345 becomes 12340.
        if (rule.grid) n = Grid(n);
    }
    // layout16 reads every one of these back as a signed 16-bit value.
    if (in.layout32) {
        n = Clamp(n, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    } else {
        // Applies to unlimited numbers as well, and can tighten a rule: the 99999 allowed for Iohi
        // becomes 32767 here.
        n = Clamp(n, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max());
    }
    return static_cast<int32_t>(n);
}

std::optional<int32_t> EntryFromText(std::string_view text, char separator, EntryKind kind,
                                     const LimitInputs& in) {
    const std::optional<float> v = ParseNumber(NormaliseSeparator(text, separator), separator);
    if (!v) return std::nullopt;
    // Surplus decimals are cut, not rounded: 12.39 at scale 10 enters the limits as 123.
    return LimitEntry(kind, ScaleToRaw(*v, ScaleOf(kind)), in);
}

}  // namespace vok
