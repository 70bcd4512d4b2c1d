// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// One entry of the port list.
#pragma once

#include <string>

namespace vok {

// A serial device the system offers: its path (or Windows port name) and what the list shows
// beside "COMn", e.g. "ttyUSB0" or "демо-прибор".
struct PortEntry {
    std::string device;
    std::string label;
};

}  // namespace vok
