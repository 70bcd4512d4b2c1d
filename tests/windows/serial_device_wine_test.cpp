// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The Win32 back-end's own rules, as far as Wine shows them on its pseudo-terminal lines: what the
// open puts on the line, a device the driver will not configure, a port typed by name, the port
// list with a work area too small, and a line whose instrument goes away while the port is open.
// scripts/test-windows.sh maps COM1 and COM12 to the simulator and COM3 to a second simulator that
// it stops when the last test here asks it to (VOK_DOOMED_STOP names the request file).
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link/com_port.h"
#include "link/dos_device_names.h"
#include "link/line_cancel.h"

namespace vok {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<uint8_t> VersionRequest() {
    std::vector<uint8_t> frame{1, 0x03, 0x00, 0x5E, 0x00, 0x02};
    const uint16_t crc = Crc16(frame.data(), static_cast<int16_t>(frame.size()));
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    return frame;
}

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Wine lets a second handle open a port that is open already; both share one terminal, so the
// second one reads back what the first one's open set.
TEST(Win32SerialDevice, OpenPutsTheLineSettingsOnTheLine) {
    ComPort port{MakePlatformSerialDevice(), [] {}};
    port.CurrentPort = 1;
    ASSERT_TRUE(port.PrepareCom(SpeedTable[6])) << port.LastFailureText();
    const HANDLE other =
        CreateFileA("Com1", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE) << GetLastError();
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    ASSERT_TRUE(GetCommState(other, &dcb)) << GetLastError();
    CloseHandle(other);
    port.CloseCom();
    EXPECT_EQ(dcb.BaudRate, 115200u);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
    // XON and XOFF differ, as SetCommState asks; flow control stays off, so neither is sent.
    EXPECT_EQ(dcb.XonChar, 0x11);
    EXPECT_EQ(dcb.XoffChar, 0x13);
    EXPECT_EQ(dcb.fOutX, 0u);
    EXPECT_EQ(dcb.fInX, 0u);
    EXPECT_EQ(dcb.fOutxCtsFlow, 0u);
    EXPECT_EQ(dcb.fOutxDsrFlow, 0u);
    // Parity: a pseudo-terminal has none, and Wine drops it without an error; not checked here.
}

// NUL opens like any device but has no line settings: it is no serial port.
TEST(Win32SerialDevice, ADeviceThatIsNoSerialPortDoesNotOpen) {
    int beeps = 0;
    ComPort port{MakePlatformSerialDevice(), [&] { ++beeps; }};
    std::array<std::string, 256> table{};
    table[2] = "NUL";
    port.SetPortTable(table);
    port.CurrentPort = 3;
    EXPECT_FALSE(port.PrepareCom(SpeedTable[3]));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(port.LastFailure(), OpenFailure::NotSerial);

    // The next open of a real port has nothing of that failure left.
    port.SetPortTable({});
    port.CurrentPort = 1;
    ASSERT_TRUE(port.PrepareCom(SpeedTable[3])) << port.LastFailureText();
    EXPECT_EQ(port.LastFailure(), OpenFailure::None);
    EXPECT_EQ(port.LastFailureText(), "");
    port.CloseCom();
}

// A device of the list that is no COM name of the system opens by its own name; the other
// numbers keep their COM names.
TEST(Win32SerialDevice, ListedDevicesOpenByTheirOwnNames) {
    ComPort port{MakePlatformSerialDevice(), [] {}};
    std::array<std::string, 256> table{};
    table[1] = "\\\\.\\COM12";
    port.SetPortTable(table);
    EXPECT_EQ(port.DeviceName(1), "Com1");
    EXPECT_EQ(port.DeviceName(2), "\\\\.\\COM12");
    EXPECT_EQ(port.DeviceName(12), "\\\\.\\Com12");
    port.CurrentPort = 2;
    ASSERT_TRUE(port.PrepareCom(SpeedTable[6])) << port.LastFailureText();
    const std::vector<uint8_t> request = VersionRequest();
    ASSERT_EQ(port.WriteCom(static_cast<uint32_t>(request.size()), request.data()), request.size());
    std::array<uint8_t, 512> buffer{};
    EXPECT_EQ(port.ReadCom(9, buffer.data()), 9u);
    port.CloseCom();
}

// The wait for the line: bytes that are in come back at once, silence ends at the deadline, and
// the open time-outs are in force again afterwards.
TEST(Win32SerialDevice, ReadUntilTakesWhatArrivesOrWaitsToTheDeadline) {
    const std::unique_ptr<SerialDevice> device = MakePlatformSerialDevice();
    ASSERT_TRUE(device->open("Com1", 19200, TestTimeouts)) << device->lastFailureText();
    std::array<uint8_t, 512> buffer{};

    Clock::time_point start = Clock::now();
    EXPECT_EQ(device->readUntil(buffer.data(), 9, start + std::chrono::milliseconds(200)), 0u);
    const double silent = MsSince(start);
    std::printf("[ time     ] readUntil on a silent line, 200 ms deadline: %.0f ms\n", silent);
    EXPECT_GE(silent, 180.0);
    EXPECT_LT(silent, 1500.0);

    const std::vector<uint8_t> request = VersionRequest();
    ASSERT_EQ(device->write(request.data(), static_cast<uint32_t>(request.size())), request.size());
    start = Clock::now();
    uint32_t got = 0;
    while (got < 9 && MsSince(start) < 2000.0) {
        got += device->readUntil(buffer.data() + got, 9 - got, Clock::now() + std::chrono::seconds(2));
    }
    const double answered = MsSince(start);
    std::printf("[ time     ] readUntil of a nine-byte reply: %.0f ms\n", answered);
    EXPECT_EQ(got, 9u);
    EXPECT_EQ(buffer[1], 0x03);
    EXPECT_LT(answered, 1500.0);  // not the two seconds of the deadline

    // A deadline already past returns at once with nothing.
    EXPECT_EQ(device->readUntil(buffer.data(), 9, Clock::now() - std::chrono::milliseconds(1)), 0u);

    // The short set of the open rules the next receive again: 95 ms of silence, not at once.
    start = Clock::now();
    EXPECT_EQ(device->read(buffer.data(), 9), 0u);
    EXPECT_GE(MsSince(start), 80.0);
    EXPECT_FALSE(device->gone());
    device->close();
}

// The operator's cancel ends a receive that nothing else would end: no time-outs at all, a request
// nobody sent, so the instrument stays silent. The receive then runs in slices that look at the
// cancel, and once it is cleared the port works as before.
TEST(Win32SerialDevice, ACancelEndsAReceiveWithoutTimeOuts) {
    std::unique_ptr<SerialDevice> device = MakePlatformSerialDevice();
    LineCancel cancel;
    device->setCancel(&cancel);
    ASSERT_TRUE(device->open("Com1", 19200, {0, 0, 0, 10, 10})) << device->lastFailureText();
    std::array<uint8_t, 512> buffer{};
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cancel.Cancel();
    });
    EXPECT_EQ(device->read(buffer.data(), 9), 0u);
    EXPECT_EQ(device->readUntil(buffer.data(), 9, Clock::time_point::max()), 0u);
    canceller.join();
    EXPECT_FALSE(device->gone());

    cancel.Clear();
    const std::vector<uint8_t> request = VersionRequest();
    ASSERT_EQ(device->write(request.data(), static_cast<uint32_t>(request.size())), request.size());
    uint32_t got = 0;
    for (int i = 0; i < 50 && got < 9; ++i)
        got += device->readUntil(buffer.data() + got, 9 - got, Clock::now() + std::chrono::milliseconds(200));
    EXPECT_EQ(got, 9u) << "the port did not work again once the cancel was cleared";
    device->close();
}

TEST(WindowsPortList, GrowsAWorkAreaThatIsTooSmall) {
    // Wine's list has some dozens of names; 16 characters hold none of them.
    std::vector<char> tiny(16);
    ASSERT_EQ(QueryDosDeviceA(nullptr, tiny.data(), static_cast<DWORD>(tiny.size())), 0u);
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    std::string failure;
    const std::vector<PortEntry> ports = ListWindowsPorts(&failure, 16);
    EXPECT_EQ(failure, "");
    std::vector<std::string> devices;
    for (const PortEntry& p : ports) devices.push_back(p.device);
    EXPECT_NE(std::find(devices.begin(), devices.end(), "COM1"), devices.end());
    EXPECT_NE(std::find(devices.begin(), devices.end(), "COM12"), devices.end());
    // The same list as with the full area.
    const std::vector<PortEntry> full = ListWindowsPorts();
    ASSERT_EQ(full.size(), ports.size());
    for (std::size_t i = 0; i < full.size(); ++i) EXPECT_EQ(full[i].device, ports[i].device);
}

// Asks scripts/test-windows.sh to stop the simulator behind COM3 and waits until it has.
bool StopTheDoomedSimulator() {
    const char* request = std::getenv("VOK_DOOMED_STOP");
    if (request == nullptr) return false;
    if (std::FILE* f = std::fopen(request, "w")) std::fclose(f);
    const std::string done = std::string(request) + ".done";
    for (int i = 0; i < 200; ++i) {
        if (std::FILE* f = std::fopen(done.c_str(), "r")) {
            std::fclose(f);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The instrument's line goes away while the port is open (as when a USB adapter is pulled out):
// the exchange ends at once with the device reported gone, not after the 5.9 s receive time-out,
// and nothing more is tried until the port is opened again.
TEST(Win32SerialDevice, ALineThatGoesAwayEndsTheExchangeAtOnce) {
    if (std::getenv("VOK_DOOMED_STOP") == nullptr)
        GTEST_SKIP() << "needs the second simulator of test-windows.sh";
    ComPort port{MakePlatformSerialDevice(), [] {}};
    port.CurrentPort = 3;
    ASSERT_TRUE(port.PrepareCom(SpeedTable[6])) << port.LastFailureText();
    const std::vector<uint8_t> request = VersionRequest();
    std::array<uint8_t, 512> buffer{};
    ASSERT_EQ(port.WriteCom(static_cast<uint32_t>(request.size()), request.data()), request.size());
    ASSERT_EQ(port.ReadCom(9, buffer.data()), 9u) << "the simulator behind COM3 does not answer";
    EXPECT_FALSE(port.Device().gone());

    ASSERT_TRUE(StopTheDoomedSimulator());
    const Clock::time_point start = Clock::now();
    const uint32_t written = port.WriteCom(static_cast<uint32_t>(request.size()), request.data());
    const uint32_t received = port.ReadCom(9, buffer.data());
    const double ms = MsSince(start);
    std::printf("[ time     ] exchange on a line gone away: %.0f ms (%s)\n", ms,
                port.LastFailureText().c_str());
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(received, 0u);
    EXPECT_TRUE(port.Device().gone());
    EXPECT_FALSE(port.LastFailureText().empty());
    EXPECT_LT(ms, 3000.0);  // the receive alone would wait 5900 ms

    // Every later exchange returns at once as well.
    const Clock::time_point again = Clock::now();
    EXPECT_EQ(port.WriteCom(static_cast<uint32_t>(request.size()), request.data()), 0u);
    EXPECT_EQ(port.ReadCom(9, buffer.data()), 0u);
    EXPECT_EQ(port.DiscardPending(), 0u);
    EXPECT_LT(MsSince(again), 1000.0);
    port.CloseCom();
}

}  // namespace
}  // namespace vok
