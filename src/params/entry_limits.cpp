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

int ScaleOf(EntryKind kind) { return (kind == EntryKind::InRlin || kind == EntryKind::Icod) ? 100 : 10; }

int64_t ScaleToRaw(float v, int scale) {
    if (std::isnan(v)) return 0;
    const double scaled = static_cast<double>(v) * scale;
    const double nudged = scaled >= 0 ? scaled + 0.001 : scaled - 0.001;
    return static_cast<int64_t>(std::clamp(nudged, -Saturation, Saturation));
}

int32_t LimitEntry(EntryKind kind, int64_t n, const LimitInputs& in) {
    switch (kind) {
        case EntryKind::SetPoint: {
            const int64_t a = in.conditional ? in.iolo : in.dplo;
            const int64_t b = in.conditional ? in.iohi : in.dphi;
            if (n < a)
                n = a;
            else if (n > b)
                n = b;
            n = Grid(n);
            break;
        }
        case EntryKind::Hysteresis: {
            const int64_t span = in.conditional ? in.iohi - in.iolo : in.dphi - in.dplo;
            if (n < 0)
                n = 0;
            else if (n > span)
                n = span;
            n = Grid(n);
            break;
        }
        case EntryKind::Dplo:
            if (n < in.lo)
                n = in.lo;
            else if (n > in.dphi - 1)
                n = in.dphi - 1;
            break;
        case EntryKind::Dphi:
            if (n < in.dplo + 1)
                n = in.dplo + 1;
            else if (n > in.hi)
                n = in.hi;
            break;
        case EntryKind::Iolo:
            if (n < -9999) n = -9999;
            if (n > in.iohi - 1) n = in.iohi - 1;
            break;
        case EntryKind::Iohi:
            if (n < in.iolo + 1) n = in.iolo + 1;
            if (n > 99999) n = 99999;
            break;
        case EntryKind::InRlin:
            n = Clamp(n, 0, 10000);
            break;
        case EntryKind::Icod:
            n = Clamp(n, 0, 2000);
            break;
        case EntryKind::Other:
            break;
    }
    // layout16 reads every one of these back as a signed 16-bit value.
    if (in.layout32) {
        n = Clamp(n, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    } else {
        n = Clamp(n, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max());
    }
    return static_cast<int32_t>(n);
}

std::optional<int32_t> EntryFromText(std::string_view text, char separator, EntryKind kind,
                                     const LimitInputs& in) {
    const std::optional<float> v = ParseNumber(NormaliseSeparator(text, separator), separator);
    if (!v) return std::nullopt;
    return LimitEntry(kind, ScaleToRaw(*v, ScaleOf(kind)), in);
}

}  // namespace vok
