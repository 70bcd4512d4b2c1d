// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The trend's ring buffer of points and the round ticks of its axes.
#include "app/trend_series.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vok {
namespace {

TEST(TrendSeries, TheOldestPointsLeaveTheFullRing) {
    TrendSeries series;
    const std::size_t extra = 5;
    for (std::size_t i = 0; i < TrendSeries::Capacity + extra; ++i) {
        series.Add(static_cast<int64_t>(i) * 500,
                   i % 7 == 3 ? std::nullopt : std::optional<double>(static_cast<double>(i) * 0.5));
    }
    ASSERT_EQ(series.Size(), TrendSeries::Capacity);
    EXPECT_EQ(series.At(0).ms, static_cast<int64_t>(extra) * 500);
    EXPECT_EQ(series.Newest().ms, static_cast<int64_t>(TrendSeries::Capacity + extra - 1) * 500);
    EXPECT_EQ(series.Added(), TrendSeries::Capacity + extra);
    // Gaps keep their place in the ring.
    for (std::size_t i = 0; i < series.Size(); ++i) {
        const std::size_t n = i + extra;
        EXPECT_EQ(series.At(i).gap, n % 7 == 3) << n;
        if (!series.At(i).gap) {
            EXPECT_DOUBLE_EQ(series.At(i).value, static_cast<double>(n) * 0.5) << n;
        }
    }
    // An hour of polls fits: the longest span never loses a point it shows.
    EXPECT_GE(TrendSeries::Capacity * TrendSeries::PollIntervalMs, TrendSeries::LongestSpanMs);

    EXPECT_EQ(series.FirstAtOrAfter(0), 0u);
    EXPECT_EQ(series.FirstAtOrAfter(static_cast<int64_t>(extra + 10) * 500), 10u);
    EXPECT_EQ(series.FirstAtOrAfter(static_cast<int64_t>(extra + 10) * 500 - 1), 10u);
    EXPECT_EQ(series.FirstAtOrAfter(series.Newest().ms + 1), series.Size());

    series.Clear();
    EXPECT_TRUE(series.Empty());
    EXPECT_EQ(series.Added(), 0u);
    // A run after a full one starts its ring from the beginning.
    series.Add(1000, 1.5);
    series.Add(1500, std::nullopt);
    ASSERT_EQ(series.Size(), 2u);
    EXPECT_EQ(series.At(0).ms, 1000);
    EXPECT_DOUBLE_EQ(series.At(0).value, 1.5);
    EXPECT_TRUE(series.Newest().gap);
}

TEST(TrendTicks, RoundStepsCoverTheValues) {
    const struct {
        double low, high;
        int maxTicks;
        double first, last, step;
        int decimals;
    } cases[] = {
        {0, 320, 6, 0, 400, 100, 0},  // the factory range 0.0..320.0 Ом
        {0, 320, 8, 0, 350, 50, 0},
        {-5, 8.999, 5, -5, 10, 5, 0},
        {159.9, 160.1, 5, 159.9, 160.1, 0.05, 2},
        {160, 160, 5, 158, 162, 1, 0},  // one value: an interval around it
        {0, 0, 5, -0.01, 0.01, 0.005, 3},
        {-1300.5, -1299.5, 4, -1300.5, -1299.5, 0.5, 1},
        {0, 17000, 5, 0, 20000, 5000, 0},
        {320, 0, 6, 0, 400, 100, 0},  // reversed
    };
    for (const auto& c : cases) {
        const AxisTicks ticks = RoundTicks(c.low, c.high, c.maxTicks);
        EXPECT_NEAR(ticks.low, c.first, 1e-9) << c.low << ".." << c.high;
        EXPECT_NEAR(ticks.high, c.last, 1e-9) << c.low << ".." << c.high;
        EXPECT_NEAR(ticks.step, c.step, 1e-12) << c.low << ".." << c.high;
        EXPECT_EQ(ticks.decimals, c.decimals) << c.low << ".." << c.high;
    }
}

TEST(TrendTicks, EveryIntervalGetsAFewWholeSteps) {
    for (double low = -2000; low < 2000; low += 137.3) {
        for (double span : {0.003, 0.7, 9.0, 55.5, 1234.0}) {
            for (int maxTicks = 2; maxTicks <= 8; ++maxTicks) {
                const AxisTicks t = RoundTicks(low, low + span, maxTicks);
                EXPECT_LE(t.low, low + 1e-9);
                EXPECT_GE(t.high, low + span - 1e-9);
                EXPECT_LE(t.Count() - 1, maxTicks);
                EXPECT_GE(t.Count(), 2);
                const double mantissa = t.step / std::pow(10.0, std::floor(std::log10(t.step) + 1e-9));
                EXPECT_TRUE(std::abs(mantissa - 1) < 1e-6 || std::abs(mantissa - 2) < 1e-6 ||
                            std::abs(mantissa - 5) < 1e-6)
                    << t.step;
                EXPECT_NEAR(t.low / t.step, std::round(t.low / t.step), 1e-6);
            }
        }
    }
}

TEST(TrendTicks, TheTimeAxisEndsAtTheFirstTickAfterTheNewestPoint) {
    constexpr int64_t Minute = 60'000;
    const int64_t newest = ((9 * 60 + 5) * 60 + 3) * 1000;  // 09:05:03 of 1970-01-01
    const struct {
        int64_t span, newest, step, start, end;
    } cases[] = {
        {Minute, newest, 10'000, newest - 3'000 + 10'000 - Minute, newest - 3'000 + 10'000},
        {10 * Minute, newest, 2 * Minute, (9 * 60 - 4) * Minute, (9 * 60 + 6) * Minute},
        {60 * Minute, newest, 10 * Minute, (8 * 60 + 10) * Minute, (9 * 60 + 10) * Minute},
        // On a tick: the axis goes one step past it, so the newest point is never on the edge.
        {10 * Minute, (9 * 60 + 6) * Minute, 2 * Minute, (9 * 60 - 2) * Minute, (9 * 60 + 8) * Minute},
        {Minute, -1, 10'000, -Minute, 0},
    };
    for (const auto& c : cases) {
        const TimeAxis axis = TimeAxisFor(c.span, c.newest);
        EXPECT_EQ(axis.stepMs, c.step) << c.span;
        EXPECT_EQ(axis.startMs, c.start) << c.span;
        EXPECT_EQ(axis.endMs, c.end) << c.span;
        EXPECT_EQ(axis.FirstTick() % axis.stepMs, 0);
        EXPECT_GE(axis.FirstTick(), axis.startMs);
        EXPECT_LT(axis.FirstTick() - axis.startMs, axis.stepMs);
    }
    // A narrow chart labels fewer, wider steps.
    EXPECT_EQ(TimeAxisFor(Minute, newest, 4).stepMs, 15'000);
    EXPECT_EQ(TimeAxisFor(10 * Minute, newest, 3).stepMs, 5 * Minute);
    EXPECT_EQ(TimeAxisFor(10 * Minute, newest, 0).stepMs, 5 * Minute);  // two at the least
}

TEST(TrendTicks, TheValueAxisTakesTheRangeAndTheVisiblePointsOnly) {
    TrendSeries series;
    series.Add(0, 900.0);  // left the visible span: not counted
    series.Add(1000, 50.0);
    series.Add(1500, std::nullopt);
    series.Add(2000, 340.0);  // above the range: the axis grows to show it
    const AxisTicks ticks = ValueAxisFor(series, 1, 0.0, 320.0, 8);
    EXPECT_EQ(ticks.low, 0);
    EXPECT_EQ(ticks.high, 350);
    // Without a range and without numbers the axis still stands.
    TrendSeries gaps;
    gaps.Add(0, std::nullopt);
    const AxisTicks empty = ValueAxisFor(gaps, 0, std::nullopt, std::nullopt, 5);
    EXPECT_LT(empty.low, empty.high);
}

}  // namespace
}  // namespace vok
