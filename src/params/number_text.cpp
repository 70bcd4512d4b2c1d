// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "params/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace vok {

std::string FormatRaw(int64_t raw, int decimals, char separator) {
    uint64_t divisor = 1;
    for (int i = 0; i < decimals; ++i) divisor *= 10;
    // Magnitude in unsigned arithmetic, so the most negative value has one too.
    const uint64_t magnitude = raw < 0 ? 0 - static_cast<uint64_t>(raw) : static_cast<uint64_t>(raw);
    std::string text = raw < 0 ? "-" : "";
    text += std::to_string(magnitude / divisor);
    if (decimals > 0) {
        std::string fraction = std::to_string(magnitude % divisor);
        text += separator;
        text.append(static_cast<std::size_t>(decimals) - fraction.size(), '0');
        text += fraction;
    }
    return text;
}

std::string FormatFixed(double value, int decimals, char separator) {
    // to_chars, not printf: the toolkit sets the user's locale for the whole process, and its
    // decimal point (U+066B in some) would end up in the field instead of the window's separator.
    char buffer[400];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text(buffer, error == std::errc() ? end : buffer);
    for (char& c : text) {
        if (c == '.') c = separator;
    }
    return text;
}

std::string NormaliseSeparator(std::string_view text, char separator) {
    const char from = separator == ',' ? '.' : ',';
    const char to = separator == ',' ? ',' : '.';
    std::string result(text);
    for (char& c : result) {
        if (c == from) c = to;
    }
    return result;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<float> ParseNumber(std::string_view text, char separator) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && text[begin] == ' ') ++begin;
    while (end > begin && text[end - 1] == ' ') --end;
    const std::string_view body = text.substr(begin, end - begin);

    // The copy handed to from_chars: ASCII, '.' as the point, no '+' (from_chars takes none).
    std::string plain;
    plain.reserve(body.size());
    std::size_t i = 0;
    bool negative = false;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) {
        negative = body[i] == '-';
        if (negative) plain += '-';
        ++i;
    }
    // Decimal position of the first significant digit, to tell an overflow from an underflow.
    int64_t intDigits = 0;     // significant digits before the separator
    int64_t leadingZeros = 0;  // zeros after the separator before the first significant digit
    bool significant = false;
    int digits = 0;
    for (; i < body.size() && IsDigit(body[i]); ++i, ++digits) {
        plain += body[i];
        if (body[i] != '0') significant = true;
        if (significant) ++intDigits;
    }
    if (i < body.size() && body[i] == separator) {
        plain += '.';
        for (++i; i < body.size() && IsDigit(body[i]); ++i, ++digits) {
            plain += body[i];
            if (body[i] != '0') significant = true;
            if (!significant) ++leadingZeros;
        }
    }
    if (digits == 0) return std::nullopt;
    int64_t exponent = 0;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        plain += 'e';
        ++i;
        bool negativeExponent = false;
        if (i < body.size() && (body[i] == '+' || body[i] == '-')) {
            negativeExponent = body[i] == '-';
            if (negativeExponent) plain += '-';
            ++i;
        }
        int exponentDigits = 0;
        for (; i < body.size() && IsDigit(body[i]); ++i, ++exponentDigits) {
            plain += body[i];
            if (exponent < 1'000'000'000'000) exponent = exponent * 10 + (body[i] - '0');
        }
        if (exponentDigits == 0) return std::nullopt;
        if (negativeExponent) exponent = -exponent;
    }
    if (i != body.size()) return std::nullopt;
    if (!significant) return negative ? -0.0f : 0.0f;

    float value = 0.0f;
    const char* first = plain.data();
    const char* last = plain.data() + plain.size();
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Only the order of magnitude matters here: at 1 and above it is beyond the largest
        // single, below it is too small for one.
        const int64_t magnitude = intDigits > 0 ? exponent + intDigits : exponent - leadingZeros;
        if (magnitude > 0) return std::nullopt;
        return negative ? -0.0f : 0.0f;
    }
    if (ec != std::errc() || ptr != last || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace vok
