// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The real clock's wait on descriptors: ppoll(), to the nanosecond, so that a frame gap under
// 2 ms is kept as it is and a wake-up never comes before the deadline.
#include <poll.h>

#include <ctime>

#include "link/line_clock.h"

namespace vok {

int LineClock::Poll(pollfd* entries, int count, TimePoint deadline) {
    const auto n = static_cast<nfds_t>(count);
    if (deadline == Never) return ::ppoll(entries, n, nullptr, nullptr);
    const TimePoint now = std::chrono::steady_clock::now();
    const auto left =
        deadline > now ? std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now).count() : 0;
    const timespec wait{static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
    return ::ppoll(entries, n, &wait, nullptr);
}

}  // namespace vok
