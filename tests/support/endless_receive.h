// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The two receives of a serial device a wait is tried with, and time-outs under which only the
// count, a cancel or the clock's own deadline can end one.
#pragma once

#include "link/serial_device.h"

namespace vok::test {

// No total, no interval.
inline constexpr CommTimeouts Endless{0, 0, 0, 10, 10};

enum class Wait { Read, ReadUntil };

}  // namespace vok::test
