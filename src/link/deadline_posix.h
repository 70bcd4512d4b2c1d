// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The one wait on a descriptor both POSIX back-ends (serial and TCP) use, on the device's clock;
// the deadlines themselves come from line_clock.h.
#pragma once

#include <poll.h>

#include <cerrno>
#include <chrono>

#include "link/line_clock.h"

namespace vok {

using Clock = std::chrono::steady_clock;

enum class Wait { Ready, TimedOut, Broken, Cancelled };
// What a hang-up or error on the descriptor, without the events waited for, comes to.
enum class OnHangUp { Ready, Broken };

// Waits for events on fd until deadline on the clock, or until the cancel descriptor (when there
// is one) becomes readable; EINTR is retried against the same deadline.
inline Wait WaitFor(LineClock& clock, int fd, short events, Clock::time_point deadline, int cancelFd,
                    OnHangUp hangUp) {
    for (;;) {
        pollfd entries[2]{{fd, events, 0}, {cancelFd, POLLIN, 0}};
        const int result = clock.Poll(entries, cancelFd >= 0 ? 2 : 1, deadline);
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
