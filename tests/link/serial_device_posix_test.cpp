// The POSIX serial device over real pseudo-terminals: the receive's time-out rules, hang-ups,
// the bounded send, exclusive opening and why an open failed. Bounds are generous: a loaded
// machine may be late, never early.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>
#include <cstring>

#include "link/serial_device.h"
#include "support/pty_pair.h"

namespace vok {
namespace {

using std::chrono::milliseconds;
using test::Bytes;
using test::Clock;
using test::MsBetween;
using test::PtyPair;
using test::ScriptedPeer;

struct Device {
    std::unique_ptr<SerialDevice> device = MakePlatformSerialDevice();
    uint8_t buffer[512] = {};

    // Receives count bytes; returns the count and sets elapsed to how long it took.
    uint32_t read(uint32_t count, double& elapsed) {
        const Clock::time_point start = Clock::now();
        const uint32_t got = device->read(buffer, count);
        elapsed = MsBetween(start, Clock::now());
        return got;
    }
};

TEST(PosixSerialDevice, ReceiveEndsAsSoonAsTheCountIsIn) {
    PtyPair pty;
    Device d;
    // Interval and total so long that only the count rule can end the receive early.
    ASSERT_TRUE(d.device->open(pty.slavePath(), 19200, {3000, 0, 10000, 10, 10}));
    ScriptedPeer peer(pty, {{0, {1, 2, 3, 4, 5, 6, 7, 8, 9}, milliseconds(50)}});

    double elapsed = 0;
    EXPECT_EQ(d.read(9, elapsed), 9u);
    EXPECT_LT(elapsed, 2500.0) << "waited for a time-out although all bytes had come";
    EXPECT_EQ(Bytes(d.buffer, d.buffer + 9), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(PosixSerialDevice, IntervalRunsOnlyOnceTheFirstByteIsIn) {
    PtyPair pty;
    Device d;
    ASSERT_TRUE(d.device->open(pty.slavePath(), 19200, {300, 0, 8000, 10, 10}));
    // The first byte comes later than the interval; the receive must still be waiting for it.
    ScriptedPeer peer(pty, {{0, {0xA1, 0xA2, 0xA3}, milliseconds(700)}});

    double elapsed = 0;
    EXPECT_EQ(d.read(9, elapsed), 3u) << "the interval ran out before any byte had come";
    // The bytes come 700 ms in, the interval runs 300 ms after them; the total (8000) never.
    EXPECT_GE(elapsed, 700.0 + 300.0 - 100.0);
    EXPECT_LT(elapsed, 5000.0) << "the interval rule did not end the receive";
}

TEST(PosixSerialDevice, IntervalCountsFromTheLatestByte) {
    PtyPair pty;
    Device d;
    ASSERT_TRUE(d.device->open(pty.slavePath(), 19200, {600, 0, 20000, 10, 10}));
    // Five bytes 150 ms apart: each gap is well inside the interval, the whole run is not.
    ScriptedPeer peer(pty, {{0, {1, 2, 3, 4, 5}, milliseconds(0), milliseconds(150)}});

    double elapsed = 0;
    EXPECT_EQ(d.read(9, elapsed), 5u) << "a gap shorter than the interval ended the receive";
    peer.join();
    // It ends one interval after the last byte: not before, and long before the total.
    const double sinceLast = MsBetween(peer.replyTimes()[0], Clock::now());
    EXPECT_GE(elapsed, 4 * 150.0 + 600.0 - 100.0);
    EXPECT_LT(sinceLast, 600.0 + 3000.0);
    EXPECT_LT(elapsed, 10000.0);
}

TEST(PosixSerialDevice, TotalIsMultiplierTimesCountPlusConstant) {
    PtyPair pty;
    Device d;
    // 9 bytes: 9 * 40 + 200 = 560 ms, nothing ever comes.
    ASSERT_TRUE(d.device->open(pty.slavePath(), 19200, {100, 40, 200, 10, 10}));
    double elapsed = 0;
    EXPECT_EQ(d.read(9, elapsed), 0u);
    EXPECT_GE(elapsed, 560.0);
    EXPECT_LT(elapsed, 560.0 + 2000.0);

    // One byte asked: 40 + 200 = 240 ms.
    EXPECT_EQ(d.read(1, elapsed), 0u);
    EXPECT_GE(elapsed, 240.0);
    EXPECT_LT(elapsed, 240.0 + 2000.0);
}

TEST(PosixSerialDevice, HangUpEndsAWaitingReceiveAtOnceAndForEver) {
    PtyPair pty;
    Device d;
    ASSERT_TRUE(d.device->open(pty.slavePath(), 19200, NormalTimeouts));
    ScriptedPeer peer(pty, {{0, {}, milliseconds(200), milliseconds(0), true}});

    double elapsed = 0;
    EXPECT_EQ(d.read(9, elapsed), 0u);
    EXPECT_LT(elapsed, 3000.0) << "a hang-up should not wait for the 5900 ms total";

    // A later receive on the dead line returns at once instead of waiting out (or spinning
    // through) the whole total.
    EXPECT_EQ(d.read(9, elapsed), 0u);
    EXPECT_LT(elapsed, 1000.0);
}

TEST(PosixSerialDevice, HangUpKeepsTheBytesThatCameBeforeIt) {
    PtyPair pty;
    Device d;
    // An interval so long that only the hang-up can end the receive soon.
    ASSERT_TRUE(d.device->open(pty.slavePath(), 19200, {4000, 100, 5000, 10, 10}));
    // The hang-up comes a while after the bytes: a hang-up throws away what the port has not read.
    ScriptedPeer peer(
        pty, {{0, {0x01, 0x03}, milliseconds(100)}, {0, {}, milliseconds(300), milliseconds(0), true}});

    double elapsed = 0;
    EXPECT_EQ(d.read(9, elapsed), 2u);
    EXPECT_LT(elapsed, 3000.0);
    EXPECT_EQ(d.buffer[0], 0x01);
    EXPECT_EQ(d.buffer[1], 0x03);
}

TEST(PosixSerialDevice, SendIsBoundedByTheWriteTimeout) {
    PtyPair pty;
    Device d;
    // Nobody reads the instrument side, so the pseudo-terminal fills up; then a send must give up
    // after 0 * n + 300 ms with the part that went out.
    ASSERT_TRUE(d.device->open(pty.slavePath(), 19200, {100, 100, 5000, 0, 300}));
    const std::vector<uint8_t> chunk(4096, 0x55);
    double lastElapsed = 0;
    uint32_t lastWritten = static_cast<uint32_t>(chunk.size());
    for (int i = 0; i < 2000 && lastWritten == chunk.size(); ++i) {
        const Clock::time_point start = Clock::now();
        lastWritten = d.device->write(chunk.data(), static_cast<uint32_t>(chunk.size()));
        lastElapsed = MsBetween(start, Clock::now());
    }
    ASSERT_LT(lastWritten, chunk.size()) << "the pseudo-terminal never filled up";
    EXPECT_GE(lastElapsed, 300.0);
    EXPECT_LT(lastElapsed, 300.0 + 3000.0);
}

TEST(PosixSerialDevice, OpensExclusivelyAndGivesTheDeviceBackOnClose) {
    PtyPair pty;
    Device first;
    Device second;
    ASSERT_TRUE(first.device->open(pty.slavePath(), 19200, NormalTimeouts));
    int exclusive = 0;
    ASSERT_EQ(ioctl(pty.slaveFd(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1) << "other programs must be kept off the port";

    EXPECT_FALSE(second.device->open(pty.slavePath(), 19200, NormalTimeouts));
    EXPECT_FALSE(second.device->isOpen());
    EXPECT_EQ(second.device->lastFailure(), OpenFailure::Busy);
    EXPECT_FALSE(second.device->lastFailureText().empty());

    first.device->close();
    EXPECT_FALSE(first.device->isOpen());
    ASSERT_EQ(ioctl(pty.slaveFd(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0) << "the exclusive flag outlived the close";
    EXPECT_TRUE(second.device->open(pty.slavePath(), 19200, NormalTimeouts));
    EXPECT_EQ(second.device->lastFailure(), OpenFailure::None);
    EXPECT_EQ(second.device->lastFailureText(), "");
}

TEST(PosixSerialDevice, FailedOpensSayWhy) {
    Device d;
    EXPECT_FALSE(d.device->open("/dev/vok8150-no-such-port", 19200, NormalTimeouts));
    EXPECT_EQ(d.device->lastFailure(), OpenFailure::Missing);
    EXPECT_EQ(d.device->lastFailureText(), std::strerror(ENOENT));

    EXPECT_FALSE(d.device->open("", 19200, NormalTimeouts)) << "an empty port-table entry";
    EXPECT_EQ(d.device->lastFailure(), OpenFailure::Missing);

    // A device that is no terminal is no serial port.
    EXPECT_FALSE(d.device->open("/dev/null", 19200, NormalTimeouts));
    EXPECT_FALSE(d.device->isOpen());
    EXPECT_EQ(d.device->lastFailure(), OpenFailure::Other);
    EXPECT_EQ(d.device->lastFailureText(), std::strerror(ENOTTY));
}

TEST(PosixSerialDevice, ClosedDeviceTransfersNothing) {
    Device d;
    const uint8_t frame[2] = {1, 2};
    EXPECT_EQ(d.device->write(frame, 2), 0u);
    double elapsed = 0;
    EXPECT_EQ(d.read(9, elapsed), 0u);
    EXPECT_LT(elapsed, 1000.0);
    EXPECT_EQ(d.device->discardPending(), 0u);
}

TEST(PosixSerialDevice, DiscardPendingThrowsAwayOnlyWhatWaits) {
    PtyPair pty;
    Device d;
    ASSERT_TRUE(d.device->open(pty.slavePath(), 19200, NormalTimeouts));
    pty.send({9, 8, 7, 6, 5});
    ASSERT_TRUE(pty.waitSlaveReadable(milliseconds(2000)));
    EXPECT_EQ(d.device->discardPending(), 5u);
    EXPECT_EQ(d.device->discardPending(), 0u);

    pty.send({1, 2});
    double elapsed = 0;
    EXPECT_EQ(d.read(2, elapsed), 2u) << "bytes sent after the discard must arrive";
    EXPECT_EQ(d.buffer[0], 1);
}

}  // namespace
}  // namespace vok
#endif  // _WIN32
