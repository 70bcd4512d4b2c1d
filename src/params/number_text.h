// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Numbers as the settings pages show and read them: fixed decimals with the system's decimal
// separator (',' or '.'), and a strict reader for what the operator typed. No locale, no Qt: the
// separator is always passed in, so the same text means the same number everywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vok {

// raw / 10^decimals with exactly `decimals` digits after the separator, e.g. (-5, 1, ',') -> "-0,5".
std::string FormatRaw(int64_t raw, int decimals, char separator);

// A value with fixed decimals ("0.0" is 1, "0.00" is 2), rounded to nearest.
std::string FormatFixed(double value, int decimals, char separator);

// With separator ',' every '.' becomes ','; otherwise every ',' becomes '.'.
std::string NormaliseSeparator(std::string_view text, char separator);

// Reads a single-precision number: optional blanks, an optional sign, digits with at most one
// `separator` (at least one digit in all), an optional exponent "e"/"E" with optional sign and
// digits, optional blanks; the whole text must match. Nothing else is a number: no other
// separator, no group separators, no "inf"/"nan", no hex. A value beyond the single-precision
// range is not a number either; one too small for it reads as zero.
std::optional<float> ParseNumber(std::string_view text, char separator);

}  // namespace vok
