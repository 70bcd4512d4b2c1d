// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The points of the live trend and the round ticks of its axes, without any drawing: the window's
// TrendChart paints what this gives it.
//
// The points sit in a fixed ring buffer large enough for the longest span the chart offers (an
// hour of polls); the oldest point leaves when a new one comes. A point without a number (a failed
// poll, or a value the instrument shows as no number) is kept as a gap, so the line breaks there
// instead of dropping to a made-up value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vok {

struct TrendPoint {
    int64_t ms = 0;    // local milliseconds (LocalMilliseconds) of the poll
    double value = 0;  // in the unit of the display; meaningless for a gap
    bool gap = false;
};

class TrendSeries {
public:
    // The longest span on offer and the poll interval decide the capacity.
    static constexpr int64_t LongestSpanMs = 60 * 60'000;
    static constexpr int64_t PollIntervalMs = 500;
    static constexpr std::size_t Capacity = LongestSpanMs / PollIntervalMs + 16;

    TrendSeries();

    void Clear();
    void Add(int64_t ms, std::optional<double> value);

    std::size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    // i = 0 is the oldest point kept.
    const TrendPoint& At(std::size_t i) const { return points_[(first_ + i) % Capacity]; }
    const TrendPoint& Newest() const { return At(size_ - 1); }
    // The first index whose time is at or after ms (Size() when none is).
    std::size_t FirstAtOrAfter(int64_t ms) const;

    // Added since the last Clear; the newest of them may stand anywhere on the time axis.
    uint64_t Added() const { return added_; }

private:
    std::vector<TrendPoint> points_;
    std::size_t first_ = 0;
    std::size_t size_ = 0;
    uint64_t added_ = 0;
};

// Round ticks over [low, high]: a step of 1, 2 or 5 times a power of ten giving at most maxTicks
// intervals, and the axis widened to whole steps. An empty or reversed interval is widened to
// one step around its value.
struct AxisTicks {
    double low = 0;   // first tick, at or below the interval
    double high = 1;  // last tick, at or above it
    double step = 1;
    int decimals = 0;   // enough to tell neighbouring ticks apart
    int Count() const;  // ticks from low to high inclusive
    double At(int i) const { return low + step * i; }
};
AxisTicks RoundTicks(double low, double high, int maxTicks);

// The time axis of a span: ticks at round clock times, as many as there is room for, and the axis
// ending at the first tick after
// the newest point, so that the axis stands still between ticks and the chart only has to draw the
// newest piece of line until the next tick moves it on.
struct TimeAxis {
    int64_t startMs = 0;  // local milliseconds
    int64_t endMs = 0;
    int64_t stepMs = 0;  // between ticks
    int64_t FirstTick() const;
};
// maxTicks: intervals the chart has room to label (at least 2).
TimeAxis TimeAxisFor(int64_t spanMs, int64_t newestMs, int maxTicks = 6);

// The value axis of the visible points and the range limits, when they are known: the chart
// shows where the value lies within the measuring range, as the bar does, and more when the value
// leaves the range.
AxisTicks ValueAxisFor(const TrendSeries& series, std::size_t from, std::optional<double> lowLimit,
                       std::optional<double> highLimit, int maxTicks);

}  // namespace vok
