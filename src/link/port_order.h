// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The order in which the serial devices the system finds are offered: USB adapters (ttyUSB,
// ttyACM), where an RS-485 line is almost always connected, before the ports built into the
// computer, and numbers in their natural order within each (ttyS2 before ttyS10).
#pragma once

#include <string_view>
#include <vector>

#include "link/port_entry.h"

namespace vok {

// Text order in which runs of digits compare by their value: "ttyS2" < "ttyS10".
bool NaturalLess(std::string_view a, std::string_view b);

// A USB serial adapter by its device name: ttyUSB*, ttyACM* (with or without /dev/).
bool IsUsbAdapter(std::string_view device);

// USB adapters first, then the others; each group in the natural order of the device names.
void SortSystemPorts(std::vector<PortEntry>& ports);

}  // namespace vok
