// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "app/trend_series.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vok {

// The ring grows to its capacity as points come: a window that never measures keeps none.
TrendSeries::TrendSeries() = default;

// Keeps the trend's points in a ring and works out round axes for them. Add fills the ring and
// then overwrites its oldest point, while At hides the wrap, so searches and axis code see the
// points from oldest to newest. ValueAxisFor gathers limits and visible values and leaves the
// rounding to RoundTicks; TimeAxisFor works from the span and the newest time alone.
void TrendSeries::Clear() {
    points_.clear();  // keeps what was allocated for the next run
    first_ = 0;
    size_ = 0;
    added_ = 0;
}

void TrendSeries::Add(int64_t ms, std::optional<double> value) {
    const TrendPoint point{ms, value.value_or(0.0), !value.has_value()};
    if (size_ < Capacity) {
        points_.push_back(point);  // first_ stays 0 until the ring is full
        ++size_;
    } else {
        // The oldest slot takes the new point and first_ moves past it. With 7216 points and
        // first_ 0, slot 0 is written, first_ becomes 1, and At(7215) finds slot 0 as the newest.
        points_[first_] = point;
        first_ = (first_ + 1) % Capacity;
    }
    ++added_;
}

std::size_t TrendSeries::FirstAtOrAfter(int64_t ms) const {
    std::size_t low = 0;
    // Halving the range needs times that do not decrease from the oldest point to the newest.
    std::size_t high = size_;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (At(middle).ms < ms) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

// Rounded, not cut, because the quotient may fall just short of a whole number; the 1 counts the
// tick at the other end.
int AxisTicks::Count() const { return static_cast<int>(std::lround((high - low) / step)) + 1; }

AxisTicks RoundTicks(double low, double high, int maxTicks) {
    if (!std::isfinite(low) || !std::isfinite(high)) low = high = 0;
    if (high < low) std::swap(low, high);
    if (maxTicks < 2) maxTicks = 2;
    if (high - low <= 0) {
        // One value: an interval of its own order around it.
        const double half = std::max(std::abs(low), 1.0) * 0.01;
        low -= half;
        high += half;
    }
    constexpr double Slack = 1e-9;  // a bound that is a tick already stays one
    const double power = std::pow(10.0, std::floor(std::log10((high - low) / maxTicks)));
    AxisTicks ticks;
    for (const double factor : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0}) {
        ticks.step = factor * power;
        ticks.low = std::floor(low / ticks.step + Slack) * ticks.step;
        ticks.high = std::ceil(high / ticks.step - Slack) * ticks.step;
        // Tested after widening, which can add intervals. For 0 to 97 with 5 at most, power is 10:
        // step 10 gives 10 intervals, step 20 gives 5 and ends at 100.
        if (ticks.Count() - 1 <= maxTicks) break;
    }
    // A step of 0.02 needs 2 decimals, a step of 20 none.
    const double digits = -std::floor(std::log10(ticks.step) + Slack);
    ticks.decimals = digits > 0 ? static_cast<int>(digits) : 0;
    return ticks;
}

int64_t TimeAxis::FirstTick() const {
    int64_t tick = startMs / stepMs * stepMs;
    // Division truncates toward zero: a start of 12'345 with step 10'000 gives 10'000 and moves on
    // to 20'000, while -12'345 gives -10'000, already inside the axis.
    if (tick < startMs) tick += stepMs;
    return tick;
}

TimeAxis TimeAxisFor(int64_t spanMs, int64_t newestMs, int maxTicks) {
    static constexpr std::array<int64_t, 10> Steps{10'000,  15'000,  30'000,  60'000,    120'000,
                                                   300'000, 600'000, 900'000, 1'800'000, 3'600'000};
    maxTicks = std::max(maxTicks, 2);
    // The hour stays when no step fits. The table must ascend, so that the first fit is the
    // finest: an hour's span with 6 intervals takes 600'000.
    int64_t step = Steps.back();
    for (const int64_t candidate : Steps) {
        if (spanMs / candidate <= maxTicks) {
            step = candidate;
            break;
        }
    }
    TimeAxis axis;
    axis.stepMs = step;
    int64_t end = newestMs / step * step;
    if (end > newestMs) end -= step;  // division truncates toward zero before 1970
    axis.endMs = end + step;
    axis.startMs = axis.endMs - spanMs;
    return axis;
}

AxisTicks ValueAxisFor(const TrendSeries& series, std::size_t from, std::optional<double> lowLimit,
                       std::optional<double> highLimit, int maxTicks) {
    bool any = false;
    double low = 0;
    double high = 0;
    const auto take = [&](double value) {
        if (!any) {
            low = high = value;
            any = true;
        }
        low = std::min(low, value);
        high = std::max(high, value);
    };
    if (lowLimit) take(*lowLimit);
    if (highLimit) take(*highLimit);
    for (std::size_t i = from; i < series.Size(); ++i) {
        const TrendPoint& point = series.At(i);
        // A gap stores 0.0, which would pull the axis down to zero if it were taken.
        if (!point.gap) take(point.value);
    }
    if (!any) {
        low = 0;
        high = 1;
    }
    return RoundTicks(low, high, maxTicks);
}

}  // namespace vok
