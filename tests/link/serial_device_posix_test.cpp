// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The POSIX serial device over real pseudo-terminals: the receive's time-out rules, hang-ups and
// the device gone, the silence wait, the bounded send, ownership of a port by its lock (a killed
// holder, a stale exclusive flag) and why an open failed. Bounds are generous: a loaded
// machine may be late, never early.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <utility>
#include <vector>

#include "link/serial_device.h"
#include "support/pty_pair.h"

namespace vok::test {
namespace {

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

    // The device says it has gone, and nothing is tried on it until it is opened again.
    EXPECT_TRUE(d.device->gone());
    EXPECT_EQ(d.device->lastFailureText(), "ошибка ввода-вывода: устройство отключено");
    const uint8_t frame[2] = {1, 2};
    EXPECT_EQ(d.device->write(frame, 2), 0u);
    EXPECT_EQ(d.device->readUntil(d.buffer, 9, Clock::now() + milliseconds(2000)), 0u);
    EXPECT_EQ(d.device->discardPending(), 0u);
}

// Every transfer that finds the other side gone says so: the send, the silence wait and the
// discard as well as the receive. A line that merely stays silent is not gone.
TEST(PosixSerialDevice, EveryTransferNoticesTheHangUp) {
    const std::vector<std::pair<const char*, std::function<void(SerialDevice&)>>> transfers{
        {"write",
         [](SerialDevice& d) {
             const uint8_t frame[8] = {1, 3, 0, 0x5E, 0, 2, 0xA5, 0xD9};
             d.write(frame, 8);
         }},
        {"readUntil",
         [](SerialDevice& d) {
             uint8_t buffer[16];
             d.readUntil(buffer, 16, Clock::now() + milliseconds(2000));
         }},
        {"discardPending", [](SerialDevice& d) { d.discardPending(); }},
    };
    for (const auto& [name, transfer] : transfers) {
        PtyPair pty;
        Device d;
        ASSERT_TRUE(d.device->open(pty.slavePath(), 19200, NormalTimeouts));
        uint8_t buffer[4];
        EXPECT_EQ(d.device->readUntil(buffer, 4, Clock::now() + milliseconds(20)), 0u);
        EXPECT_FALSE(d.device->gone()) << name << ": silence is no hang-up";
        pty.closeMaster();
        const Clock::time_point start = Clock::now();
        transfer(*d.device);
        EXPECT_TRUE(d.device->gone()) << name;
        EXPECT_LT(MsBetween(start, Clock::now()), 1000.0) << name;
        // A new opening starts afresh (here it fails: the terminal is gone for good).
        d.device->close();
        EXPECT_TRUE(d.device->gone()) << name << ": until the next open";
    }
}

// The silence wait: bytes already waiting come at once, bytes that arrive before the deadline
// as soon as they are in, and with none it returns at the deadline, not before.
TEST(PosixSerialDevice, ReadUntilTakesWhatComesBeforeTheDeadline) {
    PtyPair pty;
    Device d;
    ASSERT_TRUE(d.device->open(pty.slavePath(), 19200, NormalTimeouts));
    pty.send({7, 8});
    ASSERT_TRUE(pty.waitSlaveReadable(milliseconds(2000)));
    Clock::time_point start = Clock::now();
    EXPECT_EQ(d.device->readUntil(d.buffer, 16, start + milliseconds(3000)), 2u);
    EXPECT_LT(MsBetween(start, Clock::now()), 1500.0);
    EXPECT_EQ(d.buffer[1], 8);

    ScriptedPeer peer(pty, {{0, {9}, milliseconds(100)}});
    start = Clock::now();
    EXPECT_EQ(d.device->readUntil(d.buffer, 16, start + milliseconds(5000)), 1u);
    EXPECT_LT(MsBetween(start, Clock::now()), 4000.0) << "the byte did not end the wait";
    peer.join();

    start = Clock::now();
    EXPECT_EQ(d.device->readUntil(d.buffer, 16, start + milliseconds(30)), 0u);
    EXPECT_GE(MsBetween(start, Clock::now()), 30.0) << "returned before the deadline";
    EXPECT_FALSE(d.device->gone());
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

// Ownership of a port is the advisory lock: while one opening holds it, every other is busy, in
// this process or another; a close gives it back at once.
TEST(PosixSerialDevice, ASecondOpeningIsBusyUntilTheFirstCloses) {
    PtyPair pty;
    Device first;
    Device second;
    ASSERT_TRUE(first.device->open(pty.slavePath(), 19200, NormalTimeouts));
    EXPECT_FALSE(second.device->open(pty.slavePath(), 19200, NormalTimeouts));
    EXPECT_FALSE(second.device->isOpen());
    EXPECT_EQ(second.device->lastFailure(), OpenFailure::Busy);
    EXPECT_EQ(second.device->lastFailureText(), "порт занят другой программой");

    first.device->close();
    EXPECT_FALSE(first.device->isOpen());
    EXPECT_TRUE(second.device->open(pty.slavePath(), 19200, NormalTimeouts));
    EXPECT_EQ(second.device->lastFailure(), OpenFailure::None);
    EXPECT_EQ(second.device->lastFailureText(), "");
}

// A holder killed with SIGKILL closes nothing itself; the kernel drops its lock, and the port
// must open at once afterwards (it used to stay "busy" until the other end went away).
TEST(PosixSerialDevice, APortHeldByAKilledProgramOpensAtOnce) {
    PtyPair pty;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ::close(ready[0]);
        Device d;
        const char opened = d.device->open(pty.slavePath(), 19200, NormalTimeouts) ? 1 : 0;
        if (::write(ready[1], &opened, 1) != 1) ::_exit(2);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char opened = 0;
    ASSERT_EQ(::read(ready[0], &opened, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(opened, 1) << "the holder could not open the port";

    Device other;
    EXPECT_FALSE(other.device->open(pty.slavePath(), 19200, NormalTimeouts)) << "two live holders";
    EXPECT_EQ(other.device->lastFailure(), OpenFailure::Busy);

    ::kill(holder, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(other.device->open(pty.slavePath(), 19200, NormalTimeouts))
        << other.device->lastFailureText();
    EXPECT_EQ(other.device->lastFailure(), OpenFailure::None);
}

// The exclusive flag of a pseudo-terminal outlives the program that set it as long as the other
// side is open, and then shuts out everyone but root. Found without a lock holder, it is stale:
// taken over and cleared, not set again.
TEST(PosixSerialDevice, AStaleExclusiveFlagIsTakenOver) {
    PtyPair pty;
    // What a program that set the flag and died leaves behind; the pair's own descriptor keeps
    // the terminal alive as the other side would.
    ASSERT_EQ(::ioctl(pty.slaveFd(), TIOCEXCL), 0);
    if (::geteuid() != 0) GTEST_SKIP() << "only root can open past an exclusive flag";
    Device d;
    ASSERT_TRUE(d.device->open(pty.slavePath(), 19200, NormalTimeouts)) << d.device->lastFailureText();
    int exclusive = 1;
    ASSERT_EQ(::ioctl(pty.slaveFd(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0) << "a pseudo-terminal must not be left with the flag";
    d.device->close();
    ASSERT_EQ(::ioctl(pty.slaveFd(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
}

TEST(PosixSerialDevice, FailedOpensSayWhyInTheOperatorsLanguage) {
    Device d;
    EXPECT_FALSE(d.device->open("/dev/vok8150-no-such-port", 19200, NormalTimeouts));
    EXPECT_EQ(d.device->lastFailure(), OpenFailure::Missing);
    EXPECT_EQ(d.device->lastFailureText(), "устройство не найдено");

    EXPECT_FALSE(d.device->open("", 19200, NormalTimeouts)) << "an empty port-table entry";
    EXPECT_EQ(d.device->lastFailure(), OpenFailure::Missing);

    // A device that is no terminal is no serial port.
    EXPECT_FALSE(d.device->open("/dev/null", 19200, NormalTimeouts));
    EXPECT_FALSE(d.device->isOpen());
    EXPECT_EQ(d.device->lastFailure(), OpenFailure::NotSerial);
    EXPECT_EQ(d.device->lastFailureText(), "устройство не является последовательным портом");

    // Nor is a folder, named by mistake.
    EXPECT_FALSE(d.device->open("/tmp", 19200, NormalTimeouts));
    EXPECT_EQ(d.device->lastFailure(), OpenFailure::NotSerial);
    EXPECT_EQ(d.device->lastFailureText(), "устройство не является последовательным портом");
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
}  // namespace vok::test
#endif  // _WIN32
