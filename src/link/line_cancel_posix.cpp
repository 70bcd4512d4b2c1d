// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "link/line_cancel.h"

namespace vok {

// Without an eventfd (descriptors used up) the flag alone still ends every wait at its next bound.
LineCancel::LineCancel() : wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

LineCancel::~LineCancel() {
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void LineCancel::Cancel() {
    cancelled_.store(true, std::memory_order_release);
    if (wakeFd_ < 0) return;
    const uint64_t one = 1;
    while (::write(wakeFd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void LineCancel::Clear() {
    cancelled_.store(false, std::memory_order_release);
    if (wakeFd_ < 0) return;
    uint64_t count = 0;
    while (::read(wakeFd_, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

}  // namespace vok
