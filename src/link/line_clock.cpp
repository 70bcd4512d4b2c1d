// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The real clock's sleep, the same on every platform.
#include "link/line_clock.h"

#include <thread>

#include "link/line_cancel.h"

namespace vok {

LineClock& LineClock::Real() {
    static LineClock real;
    return real;
}

void LineClock::SleepUntil(TimePoint deadline, const LineCancel* cancel) {
    const std::chrono::milliseconds slice(CancelSliceMs);
    using std::chrono::steady_clock;
    for (TimePoint now = steady_clock::now(); now < deadline && (cancel == nullptr || !cancel->Cancelled());
         now = steady_clock::now()) {
        const auto left = deadline - now;
        std::this_thread::sleep_for(left > slice ? slice : left);
    }
}

}  // namespace vok
