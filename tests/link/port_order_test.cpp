// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The order of the ports the system finds: USB adapters first, numbers by their value.
#include "link/port_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vok {
namespace {

// Compares short tables of literal port names with fixed answers, so no real device is needed. The
// name comparison and the USB check are tested alone first, then the sort, whose result has to
// agree with both.
TEST(PortOrder, NumbersCompareByTheirValue) {
    const struct {
        const char* a;
        const char* b;
        bool less;
    } cases[] = {
        {"ttyS2", "ttyS10", true},     {"ttyS10", "ttyS2", false}, {"ttyS9", "ttyS10", true},
        {"ttyS0", "ttyS0", false},     {"ttyS", "ttyS0", true},    {"ttyACM0", "ttyS0", true},
        {"ttyUSB2", "ttyUSB10", true}, {"ttyS007", "ttyS8", true}, {"a1b2", "a1b10", true},
        {"a10b1", "a9b2", false},      {"ttyS1", "ttyS1x", true},  {"", "a", true},
        {"ttyAMA0", "ttyAMA0", false}, {"ttyS02", "ttyS2", true},  {"ttyS2", "ttyS02", false},
    };
    // Equal names must give false, as a strict order for sorting needs. ttyS02 and ttyS2 have the
    // same value but must not tie, so both directions are listed. In a10b1 against a9b2 the first
    // number decides, 10 over 9, before the rest counts.
    for (const auto& c : cases) EXPECT_EQ(NaturalLess(c.a, c.b), c.less) << c.a << " < " << c.b;
}

TEST(PortOrder, UsbAdaptersByTheirNames) {
    for (const char* usb : {"ttyUSB0", "/dev/ttyUSB12", "ttyACM0", "/dev/ttyACM3"})
        EXPECT_TRUE(IsUsbAdapter(usb)) << usb;
    // The last name has ttyUSB only as a folder, so a search through the whole path would wrongly
    // accept it.
    for (const char* other : {"ttyS0", "/dev/ttyAMA0", "/dev/pts/3", "/dev/serial/by-id/usb-FTDI-if00",
                              "tcp://x:1", "COM3", "/dev/ttyUSB/../ttyS0x"})
        EXPECT_FALSE(IsUsbAdapter(other)) << other;
}

TEST(PortOrder, UsbAdaptersFirstThenTheBuiltInPortsEachInNaturalOrder) {
    std::vector<PortEntry> ports{
        {"/dev/ttyS10", "ttyS10"},   {"/dev/ttyS2", "ttyS2"},     {"/dev/ttyUSB10", "ttyUSB10"},
        {"/dev/ttyS0", "ttyS0"},     {"/dev/ttyACM0", "ttyACM0"}, {"/dev/ttyUSB2", "ttyUSB2"},
        {"/dev/ttyAMA0", "ttyAMA0"},
    };
    SortSystemPorts(ports);
    std::vector<std::string> order;
    for (const PortEntry& port : ports) order.push_back(port.label);
    // Plain text order would put ttyUSB10 before ttyUSB2 and ttyS10 before ttyS2.
    const std::vector<std::string> expected{"ttyACM0", "ttyUSB2", "ttyUSB10", "ttyAMA0",
                                            "ttyS0",   "ttyS2",   "ttyS10"};
    EXPECT_EQ(order, expected);
}

}  // namespace
}  // namespace vok
