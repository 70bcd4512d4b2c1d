// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Port entries tcp://HOST:PORT: what is taken as a network address and what is not.
#include "link/tcp_address.h"

#include <gtest/gtest.h>

namespace vok {
namespace {

// Runs literal port entries through the full address parser and through the cheaper prefix check.
// The two may disagree: an entry can count as a network name and still be refused as an address.
TEST(TcpAddress, HostAndPort) {
    const struct {
        const char* name;
        // Ports run from 1 to 65535; 65536 would wrap to 0 in the 16-bit field. Digits alone are
        // accepted, so a sign or a trailing letter fails, and brackets are stripped from the host.
        bool valid;
        const char* host;
        uint16_t port;
    } cases[] = {
        {"tcp://127.0.0.1:5020", true, "127.0.0.1", 5020},
        {"tcp://gateway.plant.local:502", true, "gateway.plant.local", 502},
        {"tcp://[::1]:4001", true, "::1", 4001},
        {"tcp://10.0.0.7:65535", true, "10.0.0.7", 65535},
        {"tcp://host:1", true, "host", 1},
        {"tcp://host:0", false, "", 0},
        {"tcp://host:65536", false, "", 0},
        {"tcp://host:", false, "", 0},
        {"tcp://host", false, "", 0},
        {"tcp://:502", false, "", 0},
        {"tcp://host:50a", false, "", 0},
        {"tcp://host:+502", false, "", 0},
        {"tcp://::1:502", false, "", 0},  // an IPv6 address needs its brackets
        {"tcp://[::1]502", false, "", 0},
        {"tcp://[::1", false, "", 0},
        {"tcp://host/path:502", false, "", 0},
        {"tcp://", false, "", 0},
        {"/dev/ttyUSB0", false, "", 0},
        {"TCP://host:502", false, "", 0},
    };
    for (const auto& c : cases) {
        // A fresh address for each row keeps an earlier result from satisfying a later check.
        TcpAddress address;
        EXPECT_EQ(ParseTcpAddress(c.name, address), c.valid) << c.name;
        // For a refused name only the return value matters; the row's host and port are fillers.
        if (!c.valid) continue;
        EXPECT_EQ(address.host, c.host) << c.name;
        EXPECT_EQ(address.port, c.port) << c.name;
    }
}

TEST(TcpAddress, ThePrefixAloneMakesANetworkEntry) {
    EXPECT_TRUE(IsTcpName("tcp://127.0.0.1:5020"));
    EXPECT_TRUE(IsTcpName("tcp://nonsense"));
    // The prefix counts only at the very start of the name.
    EXPECT_FALSE(IsTcpName("/dev/tcp://x"));
    EXPECT_FALSE(IsTcpName("COM3"));
}

}  // namespace
}  // namespace vok
