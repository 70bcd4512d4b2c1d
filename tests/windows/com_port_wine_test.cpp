// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The COM port of the Windows build on a real line: Wine's COM1 and COM12 both lead to the
// simulated instrument's pseudo-terminal (scripts/test-windows.sh maps them). The receive cases
// show the COMMTIMEOUTS rules as the driver applies them: a reply of the expected length ends the
// receive at once, a shorter one ends the interval time-out after its last byte, silence ends the
// total time-out. Bounds are generous; the measured times are printed for the record.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "link/com_port.h"
#include "link/dos_device_names.h"

namespace vok {
namespace {

using Clock = std::chrono::steady_clock;

constexpr uint8_t InstrumentAddress = 1;
constexpr uint8_t SilentAddress = 200;  // no instrument answers there

// A Modbus RTU frame: the bytes given followed by their CRC, low byte first.
std::vector<uint8_t> Frame(std::vector<uint8_t> bytes) {
    const uint16_t crc = Crc16(bytes.data(), static_cast<int16_t>(bytes.size()));
    bytes.push_back(static_cast<uint8_t>(crc & 0xFF));
    bytes.push_back(static_cast<uint8_t>(crc >> 8));
    return bytes;
}

// read 2 registers from 0x005e (the firmware version): a nine-byte reply
std::vector<uint8_t> VersionRequest(uint8_t address) {
    return Frame({address, 0x03, 0x00, 0x5E, 0x00, 0x02});
}

// function 0x2b, which the instrument does not know: a five-byte exception reply 01 ab 01 crc
std::vector<uint8_t> UnknownFunctionRequest() { return Frame({InstrumentAddress, 0x2B, 0x0E, 0x01, 0x00}); }

struct Exchange {
    uint32_t received;
    double ms;
};

class WineComPort : public ::testing::Test {
protected:
    ComPort port{MakePlatformSerialDevice(), [this] { ++beeps; }};
    std::array<uint8_t, 512> buffer{};
    int beeps = 0;

    void TearDown() override {
        if (port.IsOpen()) port.CloseCom();
    }

    bool Open(uint8_t number, bool shortTimeouts = false) {
        port.CurrentPort = number;
        port.ShortTimeouts = shortTimeouts;
        const bool opened = port.PrepareCom(SpeedTable[6]);
        port.ShortTimeouts = false;
        return opened;
    }

    // One request and one receive of expected bytes, timed from the end of the send.
    Exchange Ask(const std::vector<uint8_t>& request, uint32_t expected) {
        EXPECT_EQ(port.WriteCom(static_cast<uint32_t>(request.size()), request.data()), request.size());
        const Clock::time_point start = Clock::now();
        const uint32_t received = port.ReadCom(expected, buffer.data());
        const std::chrono::duration<double, std::milli> took = Clock::now() - start;
        return {received, took.count()};
    }

    static void Record(const char* what, double ms) { std::printf("[ time     ] %s: %.0f ms\n", what, ms); }
};

TEST_F(WineComPort, DeviceNamesSwitchToTheDeviceNamespaceFromTen) {
    EXPECT_EQ(port.DeviceName(1), "Com1");
    EXPECT_EQ(port.DeviceName(9), "Com9");
    EXPECT_EQ(port.DeviceName(10), "\\\\.\\Com10");
    EXPECT_EQ(port.DeviceName(12), "\\\\.\\Com12");
    EXPECT_EQ(port.DeviceName(255), "\\\\.\\Com255");
}

class WineComPortByNumber : public WineComPort, public ::testing::WithParamInterface<int> {};

TEST_P(WineComPortByNumber, VersionReplyArrivesWholeInOneReceive) {
    const auto number = static_cast<uint8_t>(GetParam());
    ASSERT_TRUE(Open(number)) << port.DeviceName(number) << ": " << port.LastFailureText()
                              << " (is the simulator mapped by scripts/test-windows.sh?)";
    EXPECT_EQ(beeps, 0);
    const Exchange e = Ask(VersionRequest(InstrumentAddress), 9);
    Record(number == 1 ? "nine-byte reply on Com1" : "nine-byte reply on \\\\.\\Com12", e.ms);
    ASSERT_EQ(e.received, 9u);  // CRC checked by ReadCom
    EXPECT_EQ(buffer[0], InstrumentAddress);
    EXPECT_EQ(buffer[1], 0x03);
    EXPECT_EQ(buffer[2], 4);  // byte count: two registers
    // The simulator's default firmware 1.91.0003: register 0x5E the build, 0x5F major and minor.
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin() + 3, buffer.begin() + 7),
              (std::vector<uint8_t>{0x00, 0x03, 0x01, 0x5B}));
    for (std::size_t i = 9; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0) << "offset " << i;
    // Ended by the count, not by the 100 ms interval or the 5900 ms total.
    EXPECT_LT(e.ms, 1000.0);

    // The port stays usable for the next exchange.
    EXPECT_EQ(Ask(VersionRequest(InstrumentAddress), 9).received, 9u);
}

INSTANTIATE_TEST_SUITE_P(Com1AndCom12, WineComPortByNumber, ::testing::Values(1, 12),
                         [](const auto& test) { return "Com" + std::to_string(test.param); });

TEST_F(WineComPort, ShortReplyEndsOneIntervalAfterItsLastByte) {
    ASSERT_TRUE(Open(1)) << port.LastFailureText();
    const Exchange e = Ask(UnknownFunctionRequest(), 9);
    Record("five-byte exception reply, normal set", e.ms);
    ASSERT_EQ(e.received, 5u);
    EXPECT_EQ(buffer[0], InstrumentAddress);
    EXPECT_EQ(buffer[1], 0x2B | 0x80);
    EXPECT_EQ(buffer[2], 0x01);  // illegal function
    // The interval time-out (100 ms) ends it: not at once, and far from the total of 5900 ms.
    EXPECT_GE(e.ms, 80.0);
    EXPECT_LT(e.ms, 1000.0);
}

TEST_F(WineComPort, SilenceEndsTheNormalTotalOf5900Ms) {
    ASSERT_TRUE(Open(1)) << port.LastFailureText();
    const Exchange e = Ask(VersionRequest(SilentAddress), 9);
    Record("no reply, normal set", e.ms);
    EXPECT_EQ(e.received, 0u);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_GE(e.ms, 5700.0);
    EXPECT_LT(e.ms, 8000.0);
}

TEST_F(WineComPort, SilenceEndsTheShortTotalOf95Ms) {
    ASSERT_TRUE(Open(1, true)) << port.LastFailureText();
    const Exchange e = Ask(VersionRequest(SilentAddress), 9);
    Record("no reply, short set", e.ms);
    EXPECT_EQ(e.received, 0u);
    EXPECT_GE(e.ms, 80.0);
    EXPECT_LT(e.ms, 500.0);  // far from 950 ms, the total with the two multipliers swapped

    // The short set changes the total only: a reply is still received whole.
    EXPECT_EQ(Ask(VersionRequest(InstrumentAddress), 9).received, 9u);
}

TEST_F(WineComPort, DiscardPendingThrowsAwayTheRestOfALateReplyAndKeepsTheTimeouts) {
    ASSERT_TRUE(Open(1)) << port.LastFailureText();
    // Take three bytes of the nine-byte reply; the simulator writes the frame at once, so the
    // other six are waiting when the receive returns.
    const Exchange part = Ask(VersionRequest(InstrumentAddress), 3);
    EXPECT_EQ(part.received, 0u);  // three bytes without a matching CRC
    EXPECT_EQ(buffer[0], InstrumentAddress);
    EXPECT_EQ(port.DiscardPending(), 6u);
    EXPECT_EQ(port.DiscardPending(), 0u);

    // The open time-outs are back: a short reply still waits for the interval to pass.
    const Exchange e = Ask(UnknownFunctionRequest(), 9);
    EXPECT_EQ(e.received, 5u);
    EXPECT_GE(e.ms, 80.0);
}

TEST_F(WineComPort, MissingPortBeepsAndSaysWhy) {
    ASSERT_FALSE(Open(200));
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.LastFailure(), OpenFailure::Missing);
    EXPECT_FALSE(port.LastFailureText().empty());
    const std::vector<uint8_t> request = VersionRequest(InstrumentAddress);
    EXPECT_EQ(port.WriteCom(static_cast<uint32_t>(request.size()), request.data()), 0u);
    EXPECT_EQ(port.ReadCom(9, buffer.data()), 0u);
}

TEST_F(WineComPort, NothingIsSentOrReceivedAfterClosing) {
    ASSERT_TRUE(Open(12)) << port.LastFailureText();
    port.CloseCom();
    EXPECT_FALSE(port.IsOpen());
    const std::vector<uint8_t> request = VersionRequest(InstrumentAddress);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(port.WriteCom(static_cast<uint32_t>(request.size()), request.data()), 0u);
    EXPECT_EQ(port.ReadCom(9, buffer.data()), 0u);
    const std::chrono::duration<double, std::milli> took = Clock::now() - start;
    EXPECT_LT(took.count(), 1000.0);

    // And the port opens again.
    ASSERT_TRUE(Open(12)) << port.LastFailureText();
    EXPECT_EQ(Ask(VersionRequest(InstrumentAddress), 9).received, 9u);
}

// Wine lets a second program open a port that is already open; Windows refuses it with
// ERROR_ACCESS_DENIED, which the back-end reports as Busy. That case cannot be shown here.

TEST(WindowsPortList, NamesTheMappedPortsInAscendingOrder) {
    const std::vector<PortEntry> ports = ListWindowsPorts();
    std::vector<std::string> devices;
    for (const PortEntry& p : ports) {
        devices.push_back(p.device);
        EXPECT_TRUE(p.label.empty());
    }
    EXPECT_NE(std::find(devices.begin(), devices.end(), "COM1"), devices.end());
    EXPECT_NE(std::find(devices.begin(), devices.end(), "COM12"), devices.end());
    std::vector<uint8_t> numbers;
    for (const std::string& d : devices) numbers.push_back(static_cast<uint8_t>(std::stoi(d.substr(3))));
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
}

}  // namespace
}  // namespace vok
