// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "link/dos_device_names.h"

#include <cstdio>

namespace vok {

namespace {

bool IsBlank(char c) {
    // The characters strtol skips before a number.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The port number a device name stands for, or 0 when it stands for none.
unsigned PortOfName(std::string_view name) {
    if (name.substr(0, 3) != "COM") return 0;
    std::size_t i = 3;
    while (i < name.size() && IsBlank(name[i])) ++i;
    bool negative = false;
    if (i < name.size() && (name[i] == '+' || name[i] == '-')) {
        negative = name[i] == '-';
        ++i;
    }
    unsigned value = 0;
    bool digits = false;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
        digits = true;
        // Anything past 255 is out of range however long it goes on; stop growing there.
        if (value <= 255) value = value * 10 + static_cast<unsigned>(name[i] - '0');
    }
    if (!digits || negative || value < 1 || value > 255) return 0;
    return value;
}

}  // namespace

std::array<bool, 256> MarkComPorts(std::string_view list) {
    std::array<bool, 256> present{};
    std::size_t begin = 0;
    while (begin < list.size()) {
        const std::size_t end = list.find('\0', begin);
        if (end == std::string_view::npos) break;  // cut off
        if (end == begin) break;                   // the empty name ends the list
        if (const unsigned port = PortOfName(list.substr(begin, end - begin)); port != 0) {
            present[port] = true;
        }
        begin = end + 1;
    }
    return present;
}

std::vector<uint8_t> ComPortNumbers(std::string_view list) {
    const std::array<bool, 256> present = MarkComPorts(list);
    std::vector<uint8_t> ports;
    for (unsigned n = 1; n <= 255; ++n) {
        if (present[n]) ports.push_back(static_cast<uint8_t>(n));
    }
    return ports;
}

unsigned PortNumberOfDeviceName(std::string_view name) {
    if (name.substr(0, 4) == "\\\\.\\") name.remove_prefix(4);
    if (name.size() < 4 || name.size() > 6) return 0;
    for (std::size_t i = 0; i < 3; ++i) {
        if ((name[i] & ~0x20) != "COM"[i]) return 0;
    }
    unsigned value = 0;
    for (std::size_t i = 3; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        value = value * 10 + static_cast<unsigned>(name[i] - '0');
    }
    // "COM07" is no name Windows gives a port.
    if (name[3] == '0') return 0;
    return value <= 255 ? value : 0;
}

std::vector<PortEntry> ComPortEntries(std::string_view list) {
    std::vector<PortEntry> entries;
    for (const uint8_t port : ComPortNumbers(list)) {
        char name[8];
        std::snprintf(name, sizeof name, "COM%d", port);
        entries.push_back({name, {}});
    }
    return entries;
}

}  // namespace vok
