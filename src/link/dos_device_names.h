// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The COM ports named in the list of MS-DOS device names that Windows gives (QueryDosDeviceA with
// no device name): a run of zero-terminated names ended by an empty name. A name counts as port n
// when it begins with "COM" and the number after it, read like strtol (leading blanks and a sign
// allowed, stopping at the first non-digit), lies in 1..255. The parsing is plain text work so it
// is built and tested on every platform; only ListWindowsPorts asks the system.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/port_entry.h"

namespace vok {

// Presence table by port number; entry 0 is never set. A name that runs into the end of the list
// without its zero is taken as cut off and ignored.
std::array<bool, 256> MarkComPorts(std::string_view list);

// The ports present, in ascending order.
std::vector<uint8_t> ComPortNumbers(std::string_view list);

// The ports present as port-list entries: device "COM12", no label.
std::vector<PortEntry> ComPortEntries(std::string_view list);

// The port number a typed device name stands for: "COM7", "com7", "\\.\COM12" (any case),
// 1..255; 0 for any other name.
unsigned PortNumberOfDeviceName(std::string_view name);

// Windows only: the COM ports the system names now. The work area starts at firstAreaSize
// characters and is doubled while the list does not fit (a PC with many devices passes 64 K).
// Empty when the system cannot give the list; failure, when given, then says why.
std::vector<PortEntry> ListWindowsPorts(std::string* failure = nullptr, uint32_t firstAreaSize = 65536);

}  // namespace vok
