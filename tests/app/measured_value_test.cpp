// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The measured value as the page shows it: decimals by size, the point, and the bar position.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "app/measurement.h"
#include "params/instrument.h"

namespace vok {
namespace {

struct Case {
    int32_t v;  // thousandths
    const char* display;
    int bar;
};

class MeasuredValueTest : public ::testing::Test {
protected:
    void SetUp() override {
        instrument.InitDefaults();
        // The factory image measures 0.0..320.0 Ω in input units.
        ASSERT_EQ(instrument.ED[6] & 0x02, 0);
        ASSERT_EQ(instrument.ReadLow16(32), 0);
        ASSERT_EQ(instrument.ReadLow16(36), 3200);
    }
    void SetRange(int16_t low, int16_t high) {
        instrument.WriteU16(32, static_cast<uint16_t>(low));
        instrument.WriteU16(36, static_cast<uint16_t>(high));
    }
    void SetConditional(int32_t low, int32_t high) {
        instrument.ED[6] = 2;
        instrument.WriteS32(40, low);
        instrument.WriteS32(44, high);
    }
    TInstrument instrument;
};

TEST_F(MeasuredValueTest, FactoryRangeDecimalsAndBar) {
    const Case cases[] = {
        {160000, "160.0", 50},   {320000, "320.0", 100},   {1234, "1.234", 0},
        {8999, "8.999", 2},      {9000, "9.00", 2},        {98999, "99.00", 30},
        {99000, "99.0", 30},     {998999, "999.0", 100},   {999000, " 999", 100},
        {1500000, "1500", 100},  {9998999, "9999", 100},   {9999000, "0.000", 0},
        {INT32_MAX, "0.000", 0}, {0, "0.000", 0},          {-5000, "-5.000", 0},
        {-1, "-0.001", 0},       {-999999, "-999.999", 0}, {INT32_MIN, "-2147483.648", 0},
    };
    for (const Case& c : cases) {
        const MeasuredView view = FormatMeasured(c.v, instrument);
        EXPECT_EQ(view.display, c.display) << "v = " << c.v;
        EXPECT_EQ(view.bar, c.bar) << "v = " << c.v;
    }
}

TEST_F(MeasuredValueTest, BarCountsFromTheLowerLimit) {
    SetRange(-500, 1500);  // -50.0 .. 150.0
    EXPECT_EQ(FormatMeasured(-50000, instrument).bar, 0);
    EXPECT_EQ(FormatMeasured(0, instrument).bar, 25);
    EXPECT_EQ(FormatMeasured(50000, instrument).bar, 50);
    EXPECT_EQ(FormatMeasured(150000, instrument).bar, 100);
    EXPECT_EQ(FormatMeasured(-60000, instrument).bar, 0);  // below the range
    // Over the display limit the value counts as 0, which lies inside this range.
    EXPECT_EQ(FormatMeasured(9999000, instrument).bar, 25);
}

TEST_F(MeasuredValueTest, ConditionalUnitsCountFromZero) {
    SetConditional(0, 1000);
    EXPECT_EQ(FormatMeasured(50000, instrument).bar, 50);
    EXPECT_EQ(FormatMeasured(-50000, instrument).bar, 0);
    EXPECT_EQ(FormatMeasured(200000, instrument).bar, 100);
    // Not shifted by Iolo: 50.000 over a span of 100.0 is 50 whatever the lower value.
    SetConditional(200, 1200);
    EXPECT_EQ(FormatMeasured(50000, instrument).bar, 50);
    // The input range plays no part in conditional units.
    SetRange(3000, 3000);
    EXPECT_EQ(FormatMeasured(50000, instrument).bar, 50);
}

TEST_F(MeasuredValueTest, EmptyRangeGivesAnEmptyBar) {
    SetRange(1000, 1000);
    for (int32_t v : {0, 100000, -100000, INT32_MAX, INT32_MIN}) {
        EXPECT_EQ(FormatMeasured(v, instrument).bar, 0) << v;
    }
    SetConditional(500, 500);
    for (int32_t v : {0, 100000, -100000}) EXPECT_EQ(FormatMeasured(v, instrument).bar, 0) << v;
}

TEST_F(MeasuredValueTest, ExtremeRangesDoNotOverflow) {
    SetRange(INT16_MIN, INT16_MAX);
    EXPECT_EQ(FormatMeasured(INT32_MIN, instrument).bar, 0);
    EXPECT_EQ(FormatMeasured(INT32_MAX, instrument).bar, 50);  // shown as 0, which is mid-range
    EXPECT_EQ(FormatMeasured(0, instrument).bar, 50);
    SetRange(INT16_MAX, INT16_MIN);  // upside down: the span is negative
    EXPECT_EQ(FormatMeasured(0, instrument).bar, 49);
    EXPECT_EQ(FormatMeasured(INT32_MIN, instrument).bar, 100);
}

}  // namespace
}  // namespace vok
