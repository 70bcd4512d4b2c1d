// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The conversion of a typed number to the raw integer and the limits of each kind of parameter,
// on plain values: every branch, the order of the tests, the grid rule, and values far beyond
// anything the image can hold.
#include "params/entry_limits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string_view>

namespace vok {
namespace {

TEST(EntryLimits, ScaleToRawNudgesAwayFromZeroAndTruncates) {
    struct Case {
        float v;
        int scale;
        int64_t raw;
    };
    const Case cases[] = {
        {0.7f, 10, 7},      {12.34f, 10, 123},    {-12.34f, 10, -123},   {0.0f, 10, 0},
        {-0.0f, 10, 0},     {999.95f, 10, 9999},  {1234.56f, 10, 12345}, {0.29f, 100, 29},
        {20.0f, 100, 2000}, {-0.05f, 10, 0},      {-0.7f, 10, -7},       {25.5f, 10, 255},
        {0.0001f, 10, 0},   {100.0f, 100, 10000},
    };
    for (const Case& c : cases) EXPECT_EQ(ScaleToRaw(c.v, c.scale), c.raw) << c.v << " x " << c.scale;
}

TEST(EntryLimits, ScaleToRawSaturatesInsteadOfOverflowing) {
    const float huge = std::numeric_limits<float>::max();
    EXPECT_GT(ScaleToRaw(huge, 100), int64_t{1'000'000'000'000});
    EXPECT_LT(ScaleToRaw(-huge, 100), -int64_t{1'000'000'000'000});
    EXPECT_GT(ScaleToRaw(1e30f, 10), int64_t{std::numeric_limits<int32_t>::max()});
    EXPECT_GT(ScaleToRaw(std::numeric_limits<float>::infinity(), 10), int64_t{1'000'000'000'000});
    EXPECT_EQ(ScaleToRaw(std::numeric_limits<float>::quiet_NaN(), 10), 0);
}

LimitInputs Inputs(bool layout32, bool conditional = false) {
    LimitInputs in;
    in.layout32 = layout32;
    in.conditional = conditional;
    in.dplo = 0;
    in.dphi = 25000;  // A-1 thermocouple, full range
    in.iolo = -100;
    in.iohi = 1000;
    in.lo = 0;
    in.hi = 25000;
    return in;
}

struct LimitCase {
    std::string_view what;
    EntryKind kind;
    int64_t n;
    int32_t expected;
};

void Check(const LimitCase& c, const LimitInputs& in) {
    EXPECT_EQ(LimitEntry(c.kind, c.n, in), c.expected) << c.what << " (n = " << c.n << ")";
}

TEST(EntryLimits, EveryLimitInBothLayouts) {
    const LimitCase cases[] = {
        {"set point inside", EntryKind::SetPoint, 1234, 1234},
        {"set point below Dplo", EntryKind::SetPoint, -5, 0},
        {"set point above Dphi", EntryKind::SetPoint, 30000, 25000},
        {"set point 1234.56 -> whole units", EntryKind::SetPoint, 12345, 12340},
        {"set point 999.95 keeps tenths", EntryKind::SetPoint, 9999, 9999},
        {"set point 1000.0", EntryKind::SetPoint, 10000, 10000},
        {"set point 1000.5 -> grid", EntryKind::SetPoint, 10005, 10000},
        {"hysteresis inside", EntryKind::Hysteresis, 15, 15},
        {"hysteresis negative", EntryKind::Hysteresis, -3, 0},
        {"hysteresis above span", EntryKind::Hysteresis, 30000, 25000},
        {"hysteresis grid", EntryKind::Hysteresis, 12345, 12340},
        {"Dplo below type", EntryKind::Dplo, -10, 0},
        {"Dplo above Dphi", EntryKind::Dplo, 26000, 24999},
        {"Dplo inside", EntryKind::Dplo, 500, 500},
        {"Dphi below Dplo", EntryKind::Dphi, -10, 1},
        {"Dphi above type", EntryKind::Dphi, 26000, 25000},
        {"Iolo -5000.0", EntryKind::Iolo, -50000, -9999},
        {"Iolo above Iohi", EntryKind::Iolo, 2000, 999},
        {"Iolo inside", EntryKind::Iolo, -50, -50},
        {"Iohi below Iolo", EntryKind::Iohi, -500, -99},
        {"Iohi 9000.0", EntryKind::Iohi, 90000, 90000},
        {"InRlin 150", EntryKind::InRlin, 15000, 10000},
        {"InRlin negative", EntryKind::InRlin, -1, 0},
        {"InRlin inside", EntryKind::InRlin, 1234, 1234},
        {"Icod 25", EntryKind::Icod, 2500, 2000},
        {"Icod -1", EntryKind::Icod, -100, 0},
    };
    for (const bool layout32 : {false, true}) {
        SCOPED_TRACE(layout32 ? "layout32" : "layout16");
        for (const LimitCase& c : cases) {
            // Beyond 16 bits layout16 holds no value at all.
            if (!layout32 && (c.expected > 32767 || c.expected < -32768)) continue;
            Check(c, Inputs(layout32));
        }
    }
}

TEST(EntryLimits, IohiUpperLimitAndTheSixteenBitLayout) {
    // Iohi 20000.0: 99999 where the slot is read with 32 bits; layout16 reads the low 16 bits
    // only, so the value stops at the largest one they hold instead of wrapping to a negative.
    EXPECT_EQ(LimitEntry(EntryKind::Iohi, 200000, Inputs(true)), 99999);
    EXPECT_EQ(LimitEntry(EntryKind::Iohi, 200000, Inputs(false)), 32767);
    EXPECT_EQ(LimitEntry(EntryKind::Iohi, 90000, Inputs(false)), 32767);
    LimitInputs wide = Inputs(false);
    wide.iohi = 32767;
    wide.iolo = -9999;
    wide.conditional = true;
    // A span wider than 16 bits: the hysteresis still fits its 16-bit entry.
    EXPECT_EQ(LimitEntry(EntryKind::Hysteresis, 40000, wide), 32767);
}

TEST(EntryLimits, ConditionalUnitsUseTheScaleForSetPointsAndHysteresis) {
    const LimitInputs in = Inputs(true, true);
    const LimitCase cases[] = {
        {"set point below Iolo", EntryKind::SetPoint, -500, -100},
        {"set point above Iohi", EntryKind::SetPoint, 5000, 1000},
        {"set point inside", EntryKind::SetPoint, -50, -50},
        {"hysteresis above Iohi - Iolo", EntryKind::Hysteresis, 5000, 1100},
        // Dplo and Dphi keep the input range whatever the units.
        {"Dphi above type", EntryKind::Dphi, 26000, 25000},
    };
    for (const LimitCase& c : cases) Check(c, in);
}

TEST(EntryLimits, TestsRunInTheirOrder) {
    LimitInputs in = Inputs(true);
    // Iolo: the lower bound first, then the upper one in any case, so an Iohi at or below -9999
    // wins over -9999.
    in.iohi = -20000;
    EXPECT_EQ(LimitEntry(EntryKind::Iolo, -50000, in), -20001);
    // Iohi: the upper bound wins over Iolo + 1.
    in.iolo = 200000;
    EXPECT_EQ(LimitEntry(EntryKind::Iohi, 5, in), 99999);
    // Dplo: the type's lower limit first; only otherwise Dphi - 1.
    in.dphi = -600;
    in.lo = -500;
    EXPECT_EQ(LimitEntry(EntryKind::Dplo, -700, in), -500);
    EXPECT_EQ(LimitEntry(EntryKind::Dplo, -400, in), -601);
    // Set point: below a first, only otherwise above b (an inverted range from the image).
    in.dplo = 100;
    in.dphi = 50;
    EXPECT_EQ(LimitEntry(EntryKind::SetPoint, 70, in), 100);
    EXPECT_EQ(LimitEntry(EntryKind::SetPoint, 150, in), 50);
    // Hysteresis with a negative span: not negative first, then not above the span.
    EXPECT_EQ(LimitEntry(EntryKind::Hysteresis, 5, in), -50);
}

TEST(EntryLimits, GridRuleBoundaries) {
    LimitInputs in = Inputs(true);
    in.dplo = -30000;
    in.dphi = 30000;
    const LimitCase cases[] = {
        {"-999 keeps tenths", EntryKind::SetPoint, -999, -999},
        {"-1000", EntryKind::SetPoint, -1005, -1000},
        {"-1009 toward zero", EntryKind::SetPoint, -1009, -1000},
        {"9999 keeps tenths", EntryKind::SetPoint, 9999, 9999},
        {"10001", EntryKind::SetPoint, 10001, 10000},
        {"hysteresis 9999", EntryKind::Hysteresis, 9999, 9999},
        {"hysteresis 10009", EntryKind::Hysteresis, 10009, 10000},
        // The grid rule is only for set points and hysteresis.
        {"Dphi 10005 kept", EntryKind::Dphi, 10005, 10005},
    };
    in.hi = 25000;
    for (const LimitCase& c : cases) Check(c, in);
}

TEST(EntryLimits, ExtremeImageValuesNeverOverflow) {
    // Range words from an instrument can hold anything; limits are computed wide and the result
    // still fits the stored width.
    LimitInputs in = Inputs(true);
    in.iolo = std::numeric_limits<int32_t>::min();
    in.iohi = std::numeric_limits<int32_t>::min();
    EXPECT_EQ(LimitEntry(EntryKind::Iolo, 0, in), std::numeric_limits<int32_t>::min());
    in.iolo = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(LimitEntry(EntryKind::Iohi, 0, in), 99999);
    in.dplo = std::numeric_limits<int32_t>::max();
    in.dphi = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(LimitEntry(EntryKind::Dphi, 0, in), std::numeric_limits<int32_t>::max());  // Dplo + 1
    in.conditional = true;
    in.iolo = std::numeric_limits<int32_t>::min();
    in.iohi = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(LimitEntry(EntryKind::Hysteresis, int64_t{1} << 50, in), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(LimitEntry(EntryKind::SetPoint, -(int64_t{1} << 50), in), -2147483640);
    EXPECT_EQ(LimitEntry(EntryKind::Other, int64_t{1} << 50, in), std::numeric_limits<int32_t>::max());
}

TEST(EntryLimits, EntryFromTextFromFieldTextToStoredValue) {
    const LimitInputs in = Inputs(true);
    EXPECT_EQ(EntryFromText("1234.56", '.', EntryKind::SetPoint, in), 12340);
    EXPECT_EQ(EntryFromText("1234.56", ',', EntryKind::SetPoint, in), 12340);  // '.' normalised
    EXPECT_EQ(EntryFromText("0,7", '.', EntryKind::Dplo, in), 7);
    EXPECT_EQ(EntryFromText("1e30", '.', EntryKind::Dphi, in), 25000);
    EXPECT_EQ(EntryFromText("-1e30", '.', EntryKind::Icod, in), 0);
    EXPECT_EQ(EntryFromText("1,2,3", '.', EntryKind::Dphi, in), std::nullopt);
    EXPECT_EQ(EntryFromText("nan", ',', EntryKind::Icod, in), std::nullopt);
    EXPECT_EQ(EntryFromText("", ',', EntryKind::Icod, in), std::nullopt);
    EXPECT_EQ(ScaleOf(EntryKind::InRlin), 100);
    EXPECT_EQ(ScaleOf(EntryKind::Icod), 100);
    EXPECT_EQ(ScaleOf(EntryKind::Iolo), 10);
}

}  // namespace
}  // namespace vok
