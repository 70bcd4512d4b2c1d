// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The operator's cancel of the exchange under way: a flag that any thread may raise and that the
// serial back-ends' waits wake on at once. On POSIX it is an eventfd that the back-ends put into
// the poll set beside the line, readable for as long as the cancel stands; on Windows the waits
// run in slices that look at the flag.
//
// The cancel stands until the operation the operator started has ended (Clear): every exchange
// of it after the cancel fails at once.
#pragma once

#include <atomic>

namespace vok {

class LineCancel {
public:
    LineCancel();
    ~LineCancel();
    LineCancel(const LineCancel&) = delete;
    LineCancel& operator=(const LineCancel&) = delete;

    // Any thread.
    void Cancel();
    bool Cancelled() const { return cancelled_.load(std::memory_order_acquire); }
    // The operation is over: the next exchanges run again.
    void Clear();
    // POSIX: readable while cancelled, for poll(); -1 where there is none.
    int WakeFd() const { return wakeFd_; }

private:
    std::atomic<bool> cancelled_{false};
    int wakeFd_ = -1;
};

// The longest a Windows wait runs before it looks at the flag again: a cancel takes effect within it.
inline constexpr int CancelSliceMs = 20;

}  // namespace vok
