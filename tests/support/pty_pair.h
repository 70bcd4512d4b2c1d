// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// A pseudo-terminal for tests of the serial line: the test holds the master side and plays the
// instrument on it, the code under test opens the slave path like any serial device.
//
// The pair also keeps a slave descriptor of its own, so that the instrument side never sees a
// hang-up when the port under test closes, and so that a test can wait until bytes it sent have
// reached the port's input queue (the kernel hands them over asynchronously).
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vok::test {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The frame with its CRC-16/MODBUS appended, low byte first.
Bytes WithCrc(Bytes frame);

// Milliseconds from one point to another, as a double for readable assertions.
double MsBetween(Clock::time_point from, Clock::time_point to);

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& slavePath() const { return slavePath_; }
    int slaveFd() const { return slave_; }

    // A port table with the slave as port 1.
    std::array<std::string, 256> portTable() const;

    // The instrument side.
    void send(const Bytes& bytes);
    // Up to count bytes, waiting until all are in or nothing has come for quiet.
    Bytes receive(std::size_t count, milliseconds quiet);
    // Whatever the port has sent, waiting until nothing has come for quiet.
    Bytes drain(milliseconds quiet) { return receive(SIZE_MAX, quiet); }
    // True once bytes sent by the instrument wait in the port's input queue.
    bool waitSlaveReadable(milliseconds timeout) const;
    // The instrument goes away: the port sees a hang-up.
    void closeMaster();

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

// Plays a fixed script on the master side in its own thread: for each step it reads a request
// of the given length, waits, and writes the reply (byte by byte with a gap, if one is given).
class ScriptedPeer {
public:
    struct Step {
        std::size_t requestLength = 0;  // 0: do not wait for a request
        Bytes reply;
        milliseconds delay{0};    // before the reply
        milliseconds byteGap{0};  // between the bytes of the reply; 0 writes it at once
        bool hangUp = false;      // close the master side after the reply
    };

    ScriptedPeer(PtyPair& pty, std::vector<Step> steps);
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    // Waits until the script has ended (or a request did not come within 10 s).
    void join();
    // True once the reply of step index has been written.
    bool waitReplied(std::size_t index, milliseconds timeout);

    // After join(): the requests as received, and when the last byte of each reply was written.
    const std::vector<Bytes>& requests() const { return requests_; }
    const std::vector<Clock::time_point>& replyTimes() const { return replyTimes_; }
    // After join(): bounds for measuring the silence on the line. Each request was complete no
    // later than its request time; the last byte of each reply left no earlier than its
    // last-byte time (taken just before that byte was written).
    const std::vector<Clock::time_point>& requestTimes() const { return requestTimes_; }
    const std::vector<Clock::time_point>& lastByteTimes() const { return lastByteTimes_; }

private:
    void run();

    PtyPair& pty_;
    std::vector<Step> steps_;
    std::vector<Bytes> requests_;
    std::vector<Clock::time_point> replyTimes_;
    std::vector<Clock::time_point> requestTimes_;
    std::vector<Clock::time_point> lastByteTimes_;
    std::mutex mutex_;
    std::condition_variable replied_;
    std::size_t repliedCount_ = 0;
    std::thread thread_;
};

}  // namespace vok::test
