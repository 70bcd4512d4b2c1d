// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The COM port over a real pseudo-terminal: opening by port number with the selected speed, the
// failed open, the receive buffer and CRC rules of ReadCom, the two time-out sets, closing.
#ifndef _WIN32
#include "link/com_port.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <algorithm>
#include <ostream>

#include "support/pty_pair.h"
#include "support/skipping_clock.h"

namespace vok::test {
namespace {

struct Rig {
    PtyPair pty;
    int speedIndex = 3;
    int beeps = 0;
    ComPort port{MakePlatformSerialDevice(), [this] { ++beeps; }};
    uint8_t buffer[512] = {};

    Rig() { port.SetPortTable(pty.portTable()); }

    // ReadCom into a buffer full of 0xAA, so that clearing can be seen.
    uint32_t readCom(uint32_t count, double* elapsed = nullptr) {
        std::fill(std::begin(buffer), std::end(buffer), 0xAA);
        const Clock::time_point start = Clock::now();
        const uint32_t k = port.ReadCom(count, buffer);
        if (elapsed != nullptr) *elapsed = MsBetween(start, Clock::now());
        return k;
    }
    bool zerosFrom(std::size_t from) const {
        return std::all_of(buffer + from, buffer + 512, [](uint8_t b) { return b == 0; });
    }
};

TEST(ComPort, OpensThePortTableEntryAtTheSelectedSpeed) {
    struct Row {
        int index;
        speed_t speed;
    };
    const Row rows[] = {{0, B2400},  {1, B4800},   {2, B9600},   {3, B19200}, {4, B38400},
                        {5, B57600}, {6, B115200}, {-1, B19200}, {7, B19200}};
    for (const Row& row : rows) {
        Rig rig;
        rig.speedIndex = row.index;
        ASSERT_TRUE(rig.port.PrepareCom(SpeedOfIndex(rig.speedIndex))) << row.index;
        EXPECT_TRUE(rig.port.IsOpen());
        termios line{};
        ASSERT_EQ(tcgetattr(rig.pty.slaveFd(), &line), 0);
        EXPECT_EQ(cfgetospeed(&line), row.speed) << row.index;
        // What a pseudo-terminal keeps of the rest (it drops the parity bit).
        EXPECT_EQ(line.c_cflag & CSIZE, tcflag_t{CS8});
        EXPECT_EQ(line.c_cflag & (CSTOPB | CRTSCTS), 0u);
        EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(line.c_iflag & (IXON | IXOFF | INPCK | PARMRK | ICRNL | ISTRIP), 0u);
        EXPECT_EQ(line.c_oflag & OPOST, 0u);
        EXPECT_EQ(rig.beeps, 0);
    }
}

TEST(ComPort, PrepareComDiscardsWhatWaitedBeforeTheOpening) {
    Rig rig;
    rig.pty.send({0x01, 0x03, 0x04, 0x11, 0x22});
    ASSERT_TRUE(rig.pty.waitSlaveReadable(milliseconds(2000)));
    rig.port.ShortTimeouts = true;
    ASSERT_TRUE(rig.port.PrepareCom(SpeedOfIndex(rig.speedIndex)));
    EXPECT_EQ(rig.readCom(5), 0u);
    EXPECT_TRUE(rig.zerosFrom(0)) << "old bytes reached the receive";
}

TEST(ComPort, FailedOpenBeepsAndChangesNothingElse) {
    Rig rig;
    std::array<std::string, 256> table{};
    table[1] = "/dev/vok8150-no-such-port";  // port 2; port 1 left empty
    rig.port.SetPortTable(table);
    for (uint8_t port : {uint8_t{1}, uint8_t{2}}) {
        rig.port.CurrentPort = port;
        EXPECT_FALSE(rig.port.PrepareCom(SpeedOfIndex(rig.speedIndex)));
        EXPECT_FALSE(rig.port.IsOpen());
        EXPECT_EQ(rig.port.CurrentPort, port);
        EXPECT_EQ(rig.port.LastFailure(), OpenFailure::Missing);
    }
    EXPECT_EQ(rig.beeps, 2);
    EXPECT_EQ(rig.port.DeviceName(2), "/dev/vok8150-no-such-port");
    EXPECT_EQ(rig.port.DeviceName(0), "");
}

TEST(ComPort, APortHeldByAnotherOpeningIsBusy) {
    Rig rig;
    ASSERT_TRUE(rig.port.PrepareCom(SpeedOfIndex(rig.speedIndex)));
    ComPort other(MakePlatformSerialDevice(), [&] { ++rig.beeps; });
    other.SetPortTable(rig.pty.portTable());
    EXPECT_FALSE(other.PrepareCom(SpeedTable[3]));
    EXPECT_EQ(other.LastFailure(), OpenFailure::Busy);
    EXPECT_EQ(rig.beeps, 1);
    EXPECT_TRUE(rig.port.IsOpen()) << "the holder keeps its port";
}

// What arrived, what ReadCom returns, and how many bytes the buffer keeps before its zeros.
struct ReceiveCase {
    const char* name;
    Bytes arrived;
    uint32_t result;
};
void PrintTo(const ReceiveCase& c, std::ostream* out) { *out << c.name; }

class ReadComRule : public ::testing::TestWithParam<ReceiveCase> {};

TEST_P(ReadComRule, ReturnsTheCountOnlyWhenTheLastTwoBytesAreTheCrc) {
    const ReceiveCase& c = GetParam();
    Rig rig;
    ASSERT_TRUE(rig.port.PrepareCom(SpeedOfIndex(rig.speedIndex)));
    rig.pty.send(c.arrived);
    ASSERT_TRUE(rig.pty.waitSlaveReadable(milliseconds(2000)));
    double elapsed = 0;
    EXPECT_EQ(rig.readCom(9, &elapsed), c.result);
    EXPECT_EQ(Bytes(rig.buffer, rig.buffer + c.arrived.size()), c.arrived)
        << "the buffer keeps what arrived, whatever the check said";
    EXPECT_TRUE(rig.zerosFrom(c.arrived.size()));
    // A reply shorter than asked ends 100 ms after its last byte, far from the 5900 ms total.
    EXPECT_LT(elapsed, 3000.0);
}

const Bytes Version = WithCrc({0x01, 0x03, 0x04, 0x01, 0x5B, 0x00, 0x02});
Bytes Damaged(Bytes frame, std::size_t at) {
    frame[at] ^= 0x10;
    return frame;
}

INSTANTIATE_TEST_SUITE_P(Replies, ReadComRule,
                         ::testing::Values(ReceiveCase{"whole", Version, 9},
                                           ReceiveCase{"exception", {0x01, 0x83, 0x02, 0xC0, 0xF1}, 5},
                                           ReceiveCase{"crcOfNothing", {0xFF, 0xFF}, 2},
                                           ReceiveCase{"twoOtherBytes", {0xFF, 0xFE}, 0},
                                           ReceiveCase{"oneByte", {0x01}, 0},
                                           ReceiveCase{"damagedData", Damaged(Version, 4), 0},
                                           ReceiveCase{"damagedCrc", Damaged(Version, 8), 0},
                                           ReceiveCase{"damagedAddress", Damaged(Version, 0), 0}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ComPort, NothingAtAllGivesZeroAndAClearedBuffer) {
    Rig rig;
    rig.port.ShortTimeouts = true;
    ASSERT_TRUE(rig.port.PrepareCom(SpeedOfIndex(rig.speedIndex)));
    EXPECT_EQ(rig.readCom(9), 0u);
    EXPECT_TRUE(rig.zerosFrom(0));
}

// On the clock that skips the silence: the time-out comes at its own moment, in no time.
TEST(ComPort, NoAnswerWaitsTheWholeNormalTotal) {
    Rig rig;
    test::SkippingClock clock;
    rig.port.Device().setClock(clock);
    ASSERT_TRUE(rig.port.PrepareCom(SpeedOfIndex(rig.speedIndex)));
    const Clock::time_point start = clock.Now();
    EXPECT_EQ(rig.readCom(9), 0u);
    const double elapsed = MsBetween(start, clock.Now());
    // 100 * 9 + 5000 ms; the interval rule must not cut it short with no byte in.
    EXPECT_GE(elapsed, 5900.0);
    EXPECT_LT(elapsed, 5900.0 + 2500.0);
    EXPECT_GT(clock.Skipped(), std::chrono::seconds(5)) << "waited in real time";
}

TEST(ComPort, TestTimeoutsGiveUpAfterNinetyFiveMilliseconds) {
    Rig rig;
    rig.port.ShortTimeouts = true;
    ASSERT_TRUE(rig.port.PrepareCom(SpeedOfIndex(rig.speedIndex)));
    double elapsed = 0;
    EXPECT_EQ(rig.readCom(9, &elapsed), 0u);
    EXPECT_GE(elapsed, 95.0);
    EXPECT_LT(elapsed, 95.0 + 1500.0);

    // The set is taken at opening: clearing the flag changes nothing until the next one.
    rig.port.ShortTimeouts = false;
    EXPECT_EQ(rig.readCom(9, &elapsed), 0u);
    EXPECT_LT(elapsed, 95.0 + 1500.0);
}

TEST(ComPort, ShortReplyEndsAboutOneIntervalAfterItsLastByte) {
    Rig rig;
    ASSERT_TRUE(rig.port.PrepareCom(SpeedOfIndex(rig.speedIndex)));
    ScriptedPeer peer(rig.pty, {{0, {0x01, 0x83, 0x02, 0xC0, 0xF1}, milliseconds(50)}});
    const uint32_t k = rig.readCom(9);
    const Clock::time_point end = Clock::now();
    peer.join();
    EXPECT_EQ(k, 5u);
    const double afterLast = MsBetween(peer.replyTimes()[0], end);
    EXPECT_GE(afterLast, 100.0 - 50.0);
    EXPECT_LT(afterLast, 100.0 + 2000.0);
}

TEST(ComPort, ClosedPortSendsAndReceivesNothingUntilTheNextOpening) {
    Rig rig;
    ASSERT_TRUE(rig.port.PrepareCom(SpeedOfIndex(rig.speedIndex)));
    const uint8_t frame[] = {0x01, 0x03, 0x00, 0x5E, 0x00, 0x02, 0xA5, 0xD9};
    EXPECT_EQ(rig.port.WriteCom(8, frame), 8u);
    EXPECT_EQ(rig.pty.receive(8, milliseconds(2000)), Bytes(frame, frame + 8));

    rig.port.CloseCom();
    EXPECT_FALSE(rig.port.IsOpen());
    EXPECT_EQ(rig.port.WriteCom(8, frame), 0u);
    rig.pty.send(Version);
    double elapsed = 0;
    EXPECT_EQ(rig.readCom(9, &elapsed), 0u);
    EXPECT_TRUE(rig.zerosFrom(0)) << "the receive buffer is cleared even without a port";
    EXPECT_LT(elapsed, 1000.0);
    EXPECT_EQ(rig.port.DiscardPending(), 0u);

    ASSERT_TRUE(rig.port.PrepareCom(SpeedOfIndex(rig.speedIndex)));
    EXPECT_EQ(rig.port.WriteCom(8, frame), 8u);
}

TEST(ComPort, NeverReceivesMoreThanTheBuffer) {
    Rig rig;
    ASSERT_TRUE(rig.port.PrepareCom(SpeedOfIndex(rig.speedIndex)));
    uint8_t guarded[512 + 64];
    std::fill(std::begin(guarded), std::end(guarded), 0xEE);
    rig.pty.send(Bytes(600, 0x42));
    ASSERT_TRUE(rig.pty.waitSlaveReadable(milliseconds(2000)));
    rig.port.ReadCom(100000, guarded);
    EXPECT_EQ(guarded[511], 0x42);
    EXPECT_TRUE(std::all_of(guarded + 512, std::end(guarded), [](uint8_t b) { return b == 0xEE; }));
}

// 3.5 characters of 11 bits at the speed; 1.75 ms above 19200 bit/s.
TEST(FrameGap, IsThreeAndAHalfCharactersUpTo19200) {
    struct Row {
        uint32_t baud;
        int64_t ns;
    };
    const Row rows[] = {{2400, 16'041'667}, {4800, 8'020'834},  {9600, 4'010'417},  {19200, 2'005'209},
                        {38400, 1'750'000}, {57600, 1'750'000}, {115200, 1'750'000}};
    for (const Row& row : rows) EXPECT_EQ(FrameGap(row.baud).count(), row.ns) << row.baud;
    EXPECT_EQ(WireTime(9, 19200).count(), 5'156'250);
}

double MsSince(Clock::time_point from) { return MsBetween(from, Clock::now()); }

// The silence is counted from the last byte received, on the monotonic clock: a wait only for
// what is left of it, bytes that come within it start it again (and are kept), none at all when
// it has passed.
TEST(ComPort, AwaitSilenceWaitsOutTheGapSinceTheLastByte) {
    Rig rig;
    rig.speedIndex = 0;  // 2400 bit/s: a gap of 16 ms
    ASSERT_TRUE(rig.port.PrepareCom(SpeedOfIndex(rig.speedIndex)));
    const double gapMs = 16.04;

    rig.pty.send(WithCrc({0x01, 0x03, 0x00}));
    ASSERT_TRUE(rig.pty.waitSlaveReadable(milliseconds(2000)));
    // The gap runs from the receive's end, which is no earlier than this.
    Clock::time_point before = Clock::now();
    EXPECT_EQ(rig.readCom(5), 5u);
    EXPECT_EQ(rig.port.AwaitSilence(), 0u);
    EXPECT_GE(MsSince(before), gapMs);
    EXPECT_EQ(rig.port.AwaitSilence(), 0u) << "nothing came";

    // Two bytes that run on from the reply, the second 5 ms after the first: both within the gap.
    rig.pty.send(WithCrc({0x01, 0x03, 0x00}));
    ASSERT_TRUE(rig.pty.waitSlaveReadable(milliseconds(2000)));
    before = Clock::now();
    EXPECT_EQ(rig.readCom(5), 5u);
    ScriptedPeer peer(rig.pty, {{0, {0xE1}}, {0, {0xE2}, milliseconds(5)}});
    uint8_t kept[4] = {};
    const uint32_t came = rig.port.AwaitSilence(kept, 4);
    const double elapsed = MsSince(before);
    peer.join();
    // On a loaded machine the second byte may come later than the gap; then it is not part of it.
    ASSERT_GE(came, 1u);
    EXPECT_EQ(kept[0], 0xE1);
    if (came == 2) {
        EXPECT_EQ(kept[1], 0xE2);
        EXPECT_GE(elapsed, 5.0 + gapMs) << "the second byte did not start the gap again";
    }
    rig.port.DiscardPending();
}

// A frame sent without an answer after it: the next one waits for its bytes to leave and a gap.
TEST(ComPort, AwaitSilenceCountsTheEndOfAFrameSentWithoutAnswer) {
    Rig rig;
    rig.speedIndex = 0;
    ASSERT_TRUE(rig.port.PrepareCom(SpeedOfIndex(rig.speedIndex)));
    const std::vector<uint8_t> frame(12, 0x55);  // 55 ms on the wire at 2400 bit/s
    const Clock::time_point sent = Clock::now();
    ASSERT_EQ(rig.port.WriteCom(12, frame.data()), 12u);
    EXPECT_EQ(rig.port.AwaitSilence(), 0u);
    EXPECT_GE(MsSince(sent), 55.0 + 16.04);
    EXPECT_EQ(rig.pty.receive(12, milliseconds(2000)).size(), 12u);
}

TEST(ComPort, AwaitSilenceOnAClosedPortReturnsAtOnce) {
    Rig rig;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(rig.port.AwaitSilence(), 0u);
    EXPECT_LT(MsSince(start), 1000.0);
    EXPECT_FALSE(rig.port.DeviceGone());
}

}  // namespace
}  // namespace vok::test
#endif  // _WIN32
