// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#ifndef _WIN32
#include "support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "link/com_port.h"

namespace vok::test {

// Lets a test play the instrument on the master end of a pseudo-terminal while the code under test
// opens the slave by its path. A scripted thread takes its steps in order: it reads a request,
// waits, replies through the pair and may hang up. Only the reply count is guarded by the mutex;
// the recorded requests and times are settled once join has returned.
Bytes WithCrc(Bytes frame) {
    const uint16_t crc = Crc16(frame.data(), static_cast<int16_t>(frame.size()));
    // Low byte first: a CRC of 0x1234 is appended as 34 12.
    frame.push_back(static_cast<uint8_t>(crc));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    return frame;
}

double MsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

PtyPair::PtyPair() {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
    }
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    // Raw from the start: a fresh pty echoes, which would send the instrument's replies back to it.
    termios raw{};
    ::tcgetattr(slave_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(slave_, TCSANOW, &raw);
    slavePath_ = name;
}

PtyPair::~PtyPair() {
    closeMaster();
    if (slave_ >= 0) ::close(slave_);
}

// Slot 0 serves port 1; the other entries stay empty.
std::array<std::string, 256> PtyPair::portTable() const {
    std::array<std::string, 256> table{};
    table[0] = slavePath_;
    return table;
}

// Repeats after partial writes and after EINTR or EAGAIN; a closed master ends it silently.
void PtyPair::send(const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size() && master_ >= 0) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
            throw std::runtime_error(std::string("pty write: ") + std::strerror(errno));
        }
    }
}

// The quiet time restarts with each chunk: with 50 ms, pieces 40 ms apart are still joined.
// Silence or a hang-up returns what has come so far, perhaps nothing.
Bytes PtyPair::receive(std::size_t count, milliseconds quiet) {
    Bytes got;
    uint8_t chunk[512];
    while (got.size() < count && master_ >= 0) {
        pollfd entry{master_, POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(quiet.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || (entry.revents & POLLIN) == 0) break;
        // Reading no more than count leaves the bytes of a following request for the next call.
        const std::size_t want = count - got.size() < sizeof chunk ? count - got.size() : sizeof chunk;
        const ssize_t n = ::read(master_, chunk, want);
        if (n <= 0) break;
        got.insert(got.end(), chunk, chunk + n);
    }
    return got;
}

bool PtyPair::waitSlaveReadable(milliseconds timeout) const {
    pollfd entry{slave_, POLLIN, 0};
    return ::poll(&entry, 1, static_cast<int>(timeout.count())) > 0 && (entry.revents & POLLIN) != 0;
}

void PtyPair::closeMaster() {
    if (master_ < 0) return;
    ::close(master_);
    // The -1 makes a second close harmless and stops the loops of send and receive.
    master_ = -1;
}

ScriptedPeer::ScriptedPeer(PtyPair& pty, std::vector<Step> steps)
    : pty_(pty), steps_(std::move(steps)), thread_([this] { run(); }) {}

ScriptedPeer::~ScriptedPeer() { join(); }

void ScriptedPeer::join() {
    if (thread_.joinable()) thread_.join();
}

// The index counts from zero, so 0 waits for the first finished step; false means the time ran
// out.
bool ScriptedPeer::waitReplied(std::size_t index, milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return replied_.wait_for(lock, timeout, [&] { return repliedCount_ > index; });
}

void ScriptedPeer::run() {
    for (const Step& step : steps_) {
        if (step.requestLength > 0) {
            Bytes request = pty_.receive(step.requestLength, milliseconds(10'000));
            requestTimes_.push_back(Clock::now());
            const bool complete = request.size() == step.requestLength;
            requests_.push_back(std::move(request));
            // The short request stays recorded, but later steps never run and their waiters time
            // out.
            if (!complete) return;
        }
        if (step.delay.count() > 0) std::this_thread::sleep_for(step.delay);
        if (step.byteGap.count() == 0) {
            // Taken before the write, so the stamp cannot be later than the byte's arrival.
            lastByteTimes_.push_back(Clock::now());
            pty_.send(step.reply);
        } else {
            for (std::size_t i = 0; i < step.reply.size(); ++i) {
                if (i > 0) std::this_thread::sleep_for(step.byteGap);
                if (i + 1 == step.reply.size()) lastByteTimes_.push_back(Clock::now());
                pty_.send(Bytes{step.reply[i]});
            }
            // Keeps one entry per answered step, so indices match replyTimes_.
            if (step.reply.empty()) lastByteTimes_.push_back(Clock::now());
        }
        replyTimes_.push_back(Clock::now());
        if (step.hangUp) pty_.closeMaster();
        {
            // Counted after the hang-up, so a woken waiter finds the master already closed.
            std::lock_guard<std::mutex> lock(mutex_);
            ++repliedCount_;
        }
        replied_.notify_all();
    }
}

}  // namespace vok::test
#endif  // _WIN32
