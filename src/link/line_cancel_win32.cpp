// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "link/line_cancel.h"

namespace vok {

LineCancel::LineCancel() = default;
LineCancel::~LineCancel() = default;

void LineCancel::Cancel() { cancelled_.store(true, std::memory_order_release); }

void LineCancel::Clear() { cancelled_.store(false, std::memory_order_release); }

}  // namespace vok
