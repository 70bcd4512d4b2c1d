// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Numbers shown with fixed decimals and read back from what the operator typed, under both
// decimal separators, including texts meant to break the reader.
#include "params/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace vok {
namespace {

TEST(NumberText, FormatRawWithEitherSeparator) {
    struct Case {
        int64_t raw;
        int decimals;
        const char* point;
        const char* comma;
    };
    // The raw number counts units of the last decimal: 3200 with one decimal is 320.0. For -5 the
    // whole part is 0 and cannot carry the sign, 7 with two decimals needs a padding zero, and
    // INT64_MIN has no positive counterpart in int64_t, so it cannot simply be negated first.
    const Case cases[] = {
        {0, 1, "0.0", "0,0"},
        {-5, 1, "-0.5", "-0,5"},
        {3200, 1, "320.0", "320,0"},
        {-500, 1, "-50.0", "-50,0"},
        {7, 2, "0.07", "0,07"},
        {10000, 2, "100.00", "100,00"},
        {-1, 2, "-0.01", "-0,01"},
        {99999, 1, "9999.9", "9999,9"},
        {-32768, 1, "-3276.8", "-3276,8"},
        {2147483647, 1, "214748364.7", "214748364,7"},
        {INT64_MIN, 1, "-922337203685477580.8", "-922337203685477580,8"},
        {12, 0, "12", "12"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatRaw(c.raw, c.decimals, '.'), c.point) << c.raw;
        EXPECT_EQ(FormatRaw(c.raw, c.decimals, ','), c.comma) << c.raw;
    }
}

TEST(NumberText, FormatFixedRoundsToTheDecimals) {
    EXPECT_EQ(FormatFixed(999.9f, 1, '.'), "999.9");  // 999.900024 as a float
    EXPECT_EQ(FormatFixed(0.7f, 1, ','), "0,7");
    EXPECT_EQ(FormatFixed(-12.3f, 1, '.'), "-12.3");
    EXPECT_EQ(FormatFixed(1.0f, 2, ','), "1,00");
    EXPECT_EQ(FormatFixed(20.0f, 2, '.'), "20.00");
    // 1e30 has 31 digits before the separator; the separator and one decimal make 33.
    EXPECT_EQ(FormatFixed(1e30, 1, '.').size(), 33u);  // no truncation of long numbers
}

TEST(NumberText, NormaliseSeparator) {
    EXPECT_EQ(NormaliseSeparator("25.5", ','), "25,5");
    // Each '.' or ',' is replaced and their number is not checked: "1,2,3" comes out as "1.2.3",
    // which ParseNumber then refuses.
    EXPECT_EQ(NormaliseSeparator("1,2,3", '.'), "1.2.3");
    EXPECT_EQ(NormaliseSeparator("1,5.5", ','), "1,5,5");
    EXPECT_EQ(NormaliseSeparator("abc", '.'), "abc");
    EXPECT_EQ(NormaliseSeparator("", ','), "");
}

struct ParseCase {
    std::string text;  // written with '.', turned into ',' for the comma run
    std::optional<float> value;
};

void ExpectParse(const ParseCase& c, char separator) {
    std::string text = c.text;
    if (separator == ',') {
        for (char& ch : text) {
            if (ch == '.') ch = ',';
        }
    }
    const std::optional<float> got = ParseNumber(text, separator);
    if (!c.value) {
        EXPECT_FALSE(got.has_value()) << "\"" << text << "\" read as " << got.value_or(0);
    } else {
        // ASSERT_TRUE returns from here before an empty optional is dereferenced. The comparison
        // after it is exact on purpose: text and literal must give the same float.
        ASSERT_TRUE(got.has_value()) << "\"" << text << "\"";
        EXPECT_EQ(*got, *c.value) << "\"" << text << "\"";
        // -0.0 compares equal to 0.0, so the sign needs a check of its own.
        EXPECT_EQ(std::signbit(*got), std::signbit(*c.value)) << "\"" << text << "\"";
    }
}

TEST(NumberText, ParseAcceptsPlainNumbersUnderBothSeparators) {
    // Spaces around the number, a plus sign, leading zeros and a missing digit on one side of the
    // separator are all accepted. 3.4e38 lies just under the largest float, about 3.4028e38.
    const ParseCase cases[] = {
        {"25.5", 25.5f},   {"0", 0.0f},      {"-12.34", -12.34f}, {"+7", 7.0f},
        {"5.", 5.0f},      {".5", 0.5f},     {"-.5", -0.5f},      {"1e3", 1000.0f},
        {"1.5E-1", 0.15f}, {"2e+2", 200.0f}, {" 7 ", 7.0f},       {"  -3.5", -3.5f},
        {"0007.10", 7.1f}, {"1e30", 1e30f},  {"-1e30", -1e30f},   {"3.4e38", 3.4e38f},
    };
    for (char separator : {'.', ','}) {
        for (const ParseCase& c : cases) ExpectParse(c, separator);
    }
}

TEST(NumberText, ParseRejectsWhatIsNotANumber) {
    const std::string thousandNines(1000, '9');
    // 1e39 and the thousand nines are past the range of a float and are refused, not turned into
    // infinity. Spaces at the ends are accepted, but a tab is not. The text with a zero byte needs
    // an explicit length, and one literal is split because its hex escape would otherwise take in
    // the 3 that follows.
    const ParseCase cases[] = {
        {"", std::nullopt},
        {" ", std::nullopt},
        {"-", std::nullopt},
        {".", std::nullopt},
        {"+.", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1 000", std::nullopt},
        {"--1", std::nullopt},
        {"+-1", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {"e5", std::nullopt},
        {"inf", std::nullopt},
        {"-inf", std::nullopt},
        {"infinity", std::nullopt},
        {"nan", std::nullopt},
        {"NaN", std::nullopt},
        {"0x10", std::nullopt},
        {"1e39", std::nullopt},
        {"-1e39", std::nullopt},
        {"1e99999999999999999999", std::nullopt},
        {thousandNines, std::nullopt},
        {"12а", std::nullopt},  // Cyrillic а
        {"1.5\xD0\xB5"
         "3",
         std::nullopt},                                      // Cyrillic е in place of the exponent
        {"\xD0\xBF\xD1\x8F\xD1\x82\xD1\x8C", std::nullopt},  // "пять"
        {"１", std::nullopt},                                // full-width digit
        {std::string("1\0", 2), std::nullopt},
        {"1\t", std::nullopt},
        {"12abc", std::nullopt},
    };
    for (char separator : {'.', ','}) {
        for (const ParseCase& c : cases) ExpectParse(c, separator);
    }
}

TEST(NumberText, ParseTakesOnlyTheGivenSeparator) {
    // There is no fallback to the other separator, so a caller that accepts both has to run
    // NormaliseSeparator first.
    EXPECT_FALSE(ParseNumber("25.5", ','));
    EXPECT_FALSE(ParseNumber("25,5", '.'));
    EXPECT_EQ(ParseNumber("25,5", ','), 25.5f);
}

TEST(NumberText, TooSmallForASingleReadsAsZero) {
    const std::string tinyDigits = "0." + std::string(1000, '0') + "1";
    // Underflow is no error, unlike overflow: the value becomes zero and keeps its sign, so -1e-60
    // reads as -0.0. When all digits are zero the exponent does not matter, and 0e99999 is 0
    // rather than too large.
    const ParseCase cases[] = {
        {"1e-60", 0.0f},
        {"-1e-60", -0.0f},
        {tinyDigits, 0.0f},
        {"0e99999", 0.0f},
        {"-0", -0.0f},
        {std::string(1000, '0'), 0.0f},
        {"1e-99999999999999999999", 0.0f},
        {"0.00000000000000000000000000000000000000000000000000000000000001e10", 0.0f},
    };
    for (char separator : {'.', ','}) {
        for (const ParseCase& c : cases) ExpectParse(c, separator);
    }
    // The thousand digits of a number inside the range still read.
    EXPECT_EQ(ParseNumber("1" + std::string(30, '0') + "." + std::string(900, '0'), '.'), 1e30f);
}

}  // namespace
}  // namespace vok
