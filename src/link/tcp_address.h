// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Port entries of the form tcp://HOST:PORT: an instrument behind a serial device server that
// carries the RTU frames over a TCP connection. HOST is a name, an IPv4 address or an IPv6
// address in brackets (tcp://[::1]:502); PORT is 1..65535.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vok {

inline constexpr std::string_view TcpPrefix = "tcp://";

// The entry names a TCP connection (the prefix alone decides; the rest may still be wrong).
bool IsTcpName(std::string_view name);

struct TcpAddress {
    std::string host;
    uint16_t port = 0;
};

// False when the text after the prefix is not HOST:PORT.
bool ParseTcpAddress(std::string_view name, TcpAddress& address);

}  // namespace vok
