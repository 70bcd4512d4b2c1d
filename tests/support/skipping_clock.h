// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// A line clock for tests that skips the time a silent line is waited on. Each wait first waits in
// real time for one slice, so that a peer answering within it is heard as on the real clock; when
// nothing came and the deadline lies further ahead, the clock's time moves on to the deadline and
// the wait ends there, timed out at the very moment the real clock would have. A wait without end
// (Never) has no moment to move to: it goes on in real slices until something comes or a cancel.
// A skip moves the time of every device the clock is given to: one clock for one line.
//
// A peer on the line whose own waits run on this clock (the simulator's server, SetClock) is
// asked before a skip when it next puts bytes on the line (SetPeer): while it is at work the wait
// goes on in real time, and a skip goes no further than its delayed answer, so that a slow peer is
// heard at its own time.
#pragma once

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "link/line_cancel.h"
#include "link/line_clock.h"

namespace vok::test {

class SkippingClock final : public LineClock {
public:
    using Duration = std::chrono::steady_clock::duration;

    // Long enough for the simulator on a pseudo-terminal to answer on a loaded machine: 2.5 times
    // the short time-outs (95 ms) the other tests already take its answers within.
    static constexpr std::chrono::milliseconds AnswerSlice{250};

    explicit SkippingClock(std::chrono::milliseconds slice = AnswerSlice) : slice_(slice) {}

    // When the peer next puts bytes on the line: now while it is at work, none while it waits.
    using Peer = std::function<std::optional<TimePoint>()>;
    // Before the clock is first waited on.
    void SetPeer(Peer peer) { peer_ = std::move(peer); }

    TimePoint Now() const override { return std::chrono::steady_clock::now() + Skipped(); }

    int Poll(pollfd* entries, int count, TimePoint deadline) override {
        for (;;) {
            const TimePoint now = Now();
            const bool beyond = deadline == Never || deadline - now > slice_;
            const auto wait = beyond ? Duration(slice_) : std::max(Duration::zero(), deadline - now);
            const int ready = LineClock::Poll(entries, count, std::chrono::steady_clock::now() + wait);
            if (ready != 0 || !beyond) return ready;
            if (deadline == Never || SkipTowardsPeer(deadline)) continue;
            SkipTo(deadline);
            return 0;
        }
    }

    void SleepUntil(TimePoint deadline, const LineCancel* cancel) override {
        for (;;) {
            const TimePoint now = Now();
            if (deadline <= now) return;
            const bool beyond = deadline == Never || deadline - now > slice_;
            // The real slice first: a cancel raised meanwhile ends the sleep as on the real clock.
            LineClock::SleepUntil(deadline == Never ? Never
                                                    : std::chrono::steady_clock::now() +
                                                          (beyond ? Duration(slice_) : deadline - now),
                                  cancel);
            if (!beyond || (cancel != nullptr && cancel->Cancelled())) return;
            if (SkipTowardsPeer(deadline)) continue;
            SkipTo(deadline);
            return;
        }
    }

    // How far this clock is ahead of the real one.
    Duration Skipped() const { return Duration(skipped_.load()); }

private:
    // The peer has bytes to put on the line before the deadline: time moves on to them at most,
    // and the wait goes on (true).
    bool SkipTowardsPeer(TimePoint deadline) {
        if (!peer_) return false;
        const std::optional<TimePoint> due = peer_();
        if (!due || *due >= deadline) return false;
        SkipTo(*due);
        return true;
    }

    void SkipTo(TimePoint deadline) {
        const Duration left = deadline - Now();
        if (left > Duration::zero()) skipped_ += left.count();
    }

    Duration slice_;
    std::atomic<Duration::rep> skipped_{0};
    Peer peer_;
};

}  // namespace vok::test
