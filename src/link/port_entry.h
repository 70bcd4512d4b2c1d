// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// One entry of the port list, and the port the line opens for it.
#pragma once

#include <cstdint>
#include <string>

namespace vok {

// A device the list offers: what it is (a Windows port name "COM12", a device path, tcp://HOST:PORT,
// the demo's line "demo://") and what the list shows beside "COMn", e.g. "ttyUSB0" or
// "демо-прибор". The device is the entry's identity: it alone says what opens.
struct PortEntry {
    std::string device;
    std::string label;
};

// A port as the line takes it from an entry: the number its report lines show ("Поиск на Com4")
// and the entry's device, which is what opens. Entries may show the same number (the demo's
// "COM1 (демо-прибор)" beside the system's COM1), never the same device.
struct LinePort {
    uint8_t number = 0;
    std::string device;
    bool operator==(const LinePort&) const = default;
};

}  // namespace vok
