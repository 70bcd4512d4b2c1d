// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "link/tcp_address.h"

namespace vok {

bool IsTcpName(std::string_view name) { return name.rfind(TcpPrefix, 0) == 0; }

// The caller's address is written only on success; a rejected entry leaves it as it was.
bool ParseTcpAddress(std::string_view name, TcpAddress& address) {
    if (!IsTcpName(name)) return false;
    std::string_view rest = name.substr(TcpPrefix.size());
    std::string_view host;
    std::string_view port;
    if (!rest.empty() && rest.front() == '[') {
        // For "[::1]:502" the bracket closes at 4, so the host is the 3 characters from 1 and the
        // port starts at 6.
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':')
            return false;
        host = rest.substr(1, close - 1);
        port = rest.substr(close + 2);
    } else {
        const std::size_t colon = rest.rfind(':');
        if (colon == std::string_view::npos) return false;
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
        // An IPv6 address needs its brackets, or its last group would pass for the port.
        if (host.find(':') != std::string_view::npos) return false;
    }
    // Catches "[]:502" too. Five digits at most keep the sum below at 99999 or less, so it cannot
    // overflow before the range test.
    if (host.empty() || port.empty() || port.size() > 5) return false;
    unsigned value = 0;
    for (const char c : port) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > 65535) return false;
    for (const char c : host) {
        if (c == '/' || c == ' ' || c == '\t') return false;
    }
    address.host = std::string(host);
    address.port = static_cast<uint16_t>(value);
    return true;
}

}  // namespace vok
