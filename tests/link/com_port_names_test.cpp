// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// What the COM port layer computes without a device: the CRC of every frame, the Windows device
// names and the speed of a selected index.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "link/com_port.h"

namespace vok {
namespace {

TEST(Crc16, KnownValuesOfTheModbusVariant) {
    const char* check = "123456789";
    EXPECT_EQ(Crc16(reinterpret_cast<const uint8_t*>(check), 9), 0x4B37);

    // Sent low byte first: A5 D9 and 15 C3.
    const uint8_t version[] = {0x01, 0x03, 0x00, 0x5E, 0x00, 0x02};
    EXPECT_EQ(Crc16(version, 6), 0xD9A5);
    const uint8_t linkCheck[] = {0x01, 0x03, 0x00, 0x29, 0x00, 0x02};
    EXPECT_EQ(Crc16(linkCheck, 6), 0xC315);

    EXPECT_EQ(Crc16(version, 0), 0xFFFF) << "nothing";
    EXPECT_EQ(Crc16(version, -3), 0xFFFF) << "a count below zero is nothing too";
    EXPECT_NE(Crc16(version, 5), Crc16(version, 6)) << "only the first count bytes count";
}

TEST(Crc16, AFrameWithItsCrcAppendedChecksToZero) {
    // The residue of CRC-16/MODBUS: a frame followed by its own CRC, low byte first, gives 0.
    const uint8_t frame[] = {0x01, 0x83, 0x02, 0xC0, 0xF1};
    EXPECT_EQ(Crc16(frame, 3), 0xF1C0);
    EXPECT_EQ(Crc16(frame, 5), 0x0000);
}

TEST(WindowsDeviceName, ShortFormUpToNineDeviceNamespaceFromTen) {
    struct Row {
        uint8_t port;
        const char* name;
    };
    const Row rows[] = {{1, "Com1"},          {9, "Com9"},          {10, "\\\\.\\Com10"},
                        {12, "\\\\.\\Com12"}, {99, "\\\\.\\Com99"}, {255, "\\\\.\\Com255"}};
    for (const Row& row : rows) EXPECT_EQ(WindowsDeviceName(row.port), row.name) << int{row.port};
    EXPECT_EQ(WindowsDeviceName(255).size(), 10u);
    EXPECT_EQ(WindowsDeviceName(0), "") << "port 0 is no port";
}

TEST(SpeedOfIndex, TheSevenSpeedsOfDevSpdAnd19200WithoutASelection) {
    const uint32_t speeds[] = {2400, 4800, 9600, 19200, 38400, 57600, 115200};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(SpeedOfIndex(i), speeds[i]) << i;
    for (int i : {-1, 7, 100}) EXPECT_EQ(SpeedOfIndex(i), 19200u) << i;
}

}  // namespace
}  // namespace vok
