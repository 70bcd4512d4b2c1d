// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Deadlines of the POSIX back-ends (serial and TCP): the total time-out of one exchange, the
// time-out poll() is given until it, and the one wait on a descriptor both back-ends use.
#pragma once

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

namespace vok {

using Clock = std::chrono::steady_clock;

// No bound at all: Windows treats a total of 0 (multiplier and constant both 0) the same way.
inline constexpr Clock::time_point Never = Clock::time_point::max();

inline Clock::time_point TotalDeadline(Clock::time_point start, uint32_t multiplier, uint32_t constant,
                                       uint32_t count) {
    const uint64_t ms = uint64_t{multiplier} * count + constant;
    if (ms == 0) return Never;
    return start + std::chrono::milliseconds(ms);
}

// Milliseconds for poll() until the deadline, rounded up so that a wake-up never comes early
// (an early one would make the loop spin on a zero time-out); -1 waits without end.
inline int PollTimeout(Clock::time_point deadline, Clock::time_point now = Clock::now()) {
    if (deadline == Never) return -1;
    if (deadline <= now) return 0;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    return left > 1'000'000'000 ? 1'000'000'000 : static_cast<int>(left);
}

enum class Wait { Ready, TimedOut, Broken, Cancelled };
// What a hang-up or error on the descriptor, without the events waited for, comes to.
enum class OnHangUp { Ready, Broken };

// Waits for events on fd until deadline, or until the cancel descriptor (when there is one)
// becomes readable; EINTR is retried against the same deadline.
inline Wait WaitFor(int fd, short events, Clock::time_point deadline, int cancelFd, OnHangUp hangUp) {
    for (;;) {
        pollfd entries[2]{{fd, events, 0}, {cancelFd, POLLIN, 0}};
        const int result = ::poll(entries, cancelFd >= 0 ? 2 : 1, PollTimeout(deadline));
        if (result < 0) {
            if (errno == EINTR) continue;
            return Wait::Broken;
        }
        if (result == 0) return Wait::TimedOut;
        if ((entries[1].revents & POLLIN) != 0) return Wait::Cancelled;
        if ((entries[0].revents & events) != 0 || hangUp == OnHangUp::Ready) return Wait::Ready;
        return Wait::Broken;
    }
}

}  // namespace vok
