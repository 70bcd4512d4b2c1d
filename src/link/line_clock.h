// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The clock the port layer's deadlines are counted on and its waits run against: the time now,
// the wait on descriptors (POSIX) until a deadline, and the sleep until one. The real one is the
// monotonic clock, waiting in real time; a device is given another (setClock) only by a test that
// must not sit through the reply time-outs of a line that stays silent. The Win32 back-ends count
// and wait on the real clock whatever they are given: their waits are the driver's own.
#pragma once

#include <chrono>
#include <cstdint>

#ifndef _WIN32
struct pollfd;
#endif

namespace vok {

class LineCancel;

// No bound at all: Windows treats a total of 0 (multiplier and constant both 0) the same way.
inline constexpr std::chrono::steady_clock::time_point Never = std::chrono::steady_clock::time_point::max();

// The end of a transfer of count bytes begun at start, under the total time-out
// multiplier * count + constant ms; Never for a total of 0.
inline std::chrono::steady_clock::time_point TotalDeadline(std::chrono::steady_clock::time_point start,
                                                           uint32_t multiplier, uint32_t constant,
                                                           uint32_t count) {
    const uint64_t ms = uint64_t{multiplier} * count + constant;
    if (ms == 0) return Never;
    return start + std::chrono::milliseconds(ms);
}

class LineClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    LineClock() = default;
    LineClock(const LineClock&) = delete;
    LineClock& operator=(const LineClock&) = delete;
    virtual ~LineClock() = default;

    // The monotonic clock, shared by every device that is given no other.
    static LineClock& Real();

    virtual TimePoint Now() const { return std::chrono::steady_clock::now(); }
#ifndef _WIN32
    // ppoll() on the entries until the deadline on this clock, to the nanosecond (Never: without
    // end); returns what ppoll() returns, -1 with EINTR included.
    virtual int Poll(pollfd* entries, int count, TimePoint deadline);
#endif
    // Sleeps until the deadline on this clock in slices of CancelSliceMs, so that a cancel ends
    // the sleep too (cancel may be null).
    virtual void SleepUntil(TimePoint deadline, const LineCancel* cancel);
};

}  // namespace vok
