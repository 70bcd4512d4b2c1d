// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The test clock that skips a silent line's waits, against the real POSIX back-ends: it must skip
// only what nothing would have ended (bytes and a cancel within its real slice still end the
// wait), time out at the deadline itself, never skip towards a deadline that does not exist, and
// reach the devices behind the one it is given to.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

#include "link/com_port.h"
#include "link/serial_device.h"
#include "link/tcp_device.h"
#include "support/endless_receive.h"
#include "support/pty_pair.h"
#include "support/skipping_clock.h"
#include "support/tcp_peer.h"
#include "support/thread_waits.h"

namespace vok {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using test::PtyPair;
using test::SkippingClock;
using test::WhenWaiting;

using test::Endless;
using test::Wait;

struct Open {
    PtyPair pty;
    std::unique_ptr<SerialDevice> device = MakePlatformSerialDevice();
    LineCancel cancel;

    Open(LineClock& clock, const CommTimeouts& timeouts) {
        device->setClock(clock);
        device->setCancel(&cancel);
        EXPECT_TRUE(device->open(pty.slavePath(), 19200, timeouts)) << device->lastFailureText();
    }
    uint32_t receive(Wait wait, uint8_t* buffer, LineClock::TimePoint deadline) {
        return wait == Wait::Read ? device->read(buffer, 2) : device->readUntil(buffer, 2, deadline);
    }
};

struct WaitCase {
    const char* name;
    Wait wait;
};
std::ostream& operator<<(std::ostream& out, const WaitCase& c) { return out << c.name; }

class SkippingWait : public ::testing::TestWithParam<WaitCase> {};

// A slice far longer than the test: whatever ends the wait does so within it, before any skip.
constexpr std::chrono::milliseconds LongSlice{60'000};

TEST_P(SkippingWait, DeliversTheBytesAPeerSendsWithinTheSlice) {
    SkippingClock clock(LongSlice);
    // A total far beyond the slice for the read; the same deadline for readUntil.
    Open line(clock, CommTimeouts{0, 0, 600'000, 10, 10});
    std::array<uint8_t, 2> buffer{};
    WhenWaiting peer(test::ThreadId(), {}, [&] { line.pty.send({0x5A, 0xA5}); });
    uint32_t got = line.receive(GetParam().wait, buffer.data(), clock.Now() + 600s);
    // The pair may hand the two bytes over one by one.
    if (got == 1) got += line.receive(GetParam().wait, buffer.data() + 1, clock.Now() + 600s);
    EXPECT_TRUE(peer.Acted());
    ASSERT_EQ(got, 2u);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.end()), (Bytes{0x5A, 0xA5}));
    EXPECT_EQ(clock.Skipped(), SkippingClock::Duration::zero());
}

TEST_P(SkippingWait, ACancelWithinTheSliceWinsOverTheSkip) {
    SkippingClock clock(LongSlice);
    Open line(clock, CommTimeouts{0, 0, 600'000, 10, 10});
    std::array<uint8_t, 2> buffer{};
    const LineClock::TimePoint deadline = clock.Now() + 600s;
    WhenWaiting canceller(test::ThreadId(), {}, [&] { line.cancel.Cancel(); });
    EXPECT_EQ(line.receive(GetParam().wait, buffer.data(), deadline), 0u);
    EXPECT_TRUE(canceller.Acted());
    EXPECT_EQ(clock.Skipped(), SkippingClock::Duration::zero()) << "timed out instead of cancelled";
    EXPECT_LT(clock.Now(), deadline);
}

// A deadline of Never has no moment to skip to: the wait goes on in real slices, and the byte
// that comes after many of them still ends it. The peer is late on purpose, by twenty slices,
// and sends whatever the wait does meanwhile, so that a wait that went wrong fails, not hangs.
TEST_P(SkippingWait, AWaitWithoutEndIsWaitedInRealSlices) {
    SkippingClock clock(5ms);
    Open line(clock, Endless);
    std::array<uint8_t, 2> buffer{};
    std::thread peer([&] {
        std::this_thread::sleep_for(100ms);
        line.pty.send({0x5A, 0xA5});
    });
    uint32_t got = line.receive(GetParam().wait, buffer.data(), Never);
    if (got == 1) got += line.receive(GetParam().wait, buffer.data() + 1, Never);
    peer.join();
    ASSERT_EQ(got, 2u);
    EXPECT_EQ(clock.Skipped(), SkippingClock::Duration::zero()) << "skipped towards the end of time";
}

// Nothing comes: the wait ends at its deadline on the clock, not before it, and the clock has
// moved on to it and no further.
TEST_P(SkippingWait, ASilentLineTimesOutAtTheDeadline) {
    constexpr auto slice = 20ms;
    SkippingClock clock(slice);
    Open line(clock, CommTimeouts{0, 0, 10'000, 10, 10});
    std::array<uint8_t, 2> buffer{};
    const LineClock::TimePoint start = clock.Now();
    EXPECT_EQ(line.receive(GetParam().wait, buffer.data(), start + 10s), 0u);
    EXPECT_GE(clock.Now() - start, 10s);
    EXPECT_GT(clock.Skipped(), SkippingClock::Duration::zero());
    EXPECT_LE(clock.Skipped(), 10s - slice) << "a real slice first, then the rest";
}

INSTANTIATE_TEST_SUITE_P(Waits, SkippingWait,
                         ::testing::Values(WaitCase{"Read", Wait::Read},
                                           WaitCase{"ReadUntil", Wait::ReadUntil}),
                         [](const ::testing::TestParamInfo<WaitCase>& row) {
                             return std::string(row.param.name);
                         });

TEST(SkippingSleep, EndsAtTheDeadlineOrAtOnceUnderACancel) {
    SkippingClock clock(20ms);
    ComPort port(MakePlatformSerialDevice(), {});
    port.Device().setClock(clock);
    const LineClock::TimePoint start = clock.Now();
    port.SleepUntil(start + 5900ms);
    EXPECT_GE(port.Now() - start, 5900ms);
    EXPECT_LE(clock.Skipped(), 5900ms - 20ms);

    const SkippingClock::Duration skipped = clock.Skipped();
    port.Cancel().Cancel();
    port.SleepUntil(port.Now() + 5900ms);
    EXPECT_EQ(clock.Skipped(), skipped) << "a cancelled sleep skipped";
}

// The clock given to the device in front reaches the serial and the network device behind it:
// a silent line of either times out at the whole normal total on the clock, not in real time.
TEST(SkippingClockBehindTheLineDevice, ReachesTheSerialAndTheNetworkDevice) {
    for (const bool tcp : {false, true}) {
        SCOPED_TRACE(tcp ? "tcp" : "serial");
        SkippingClock clock(20ms);
        PtyPair pty;
        test::TcpPeer peer({{8, Bytes{}}});
        ComPort port(MakeLineDevice(MakePlatformSerialDevice()), {});
        port.Device().setClock(clock);
        std::array<std::string, 256> table{};
        table[0] = tcp ? peer.name() : pty.slavePath();
        port.SetPortTable(table);
        ASSERT_TRUE(port.PrepareCom(SpeedTable[3])) << port.LastFailureText();
        const Bytes request{0x01, 0x03, 0x00, 0x5E, 0x00, 0x02, 0xA5, 0xD9};
        ASSERT_EQ(port.WriteCom(8, request.data()), 8u);
        std::array<uint8_t, 512> buffer{};
        const LineClock::TimePoint start = port.Now();
        EXPECT_EQ(port.ReadCom(9, buffer.data()), 0u);
        EXPECT_GE(port.Now() - start, 5900ms);
        EXPECT_GT(clock.Skipped(), 5s);
        port.CloseCom();
    }
}

}  // namespace
}  // namespace vok
#endif
