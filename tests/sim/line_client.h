// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The test's end of a line the simulator serves: a terminal device opened raw, with writes and
// reads bounded by deadlines on the monotonic clock.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "link/com_port.h"

namespace vok::sim::test {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

inline Bytes Framed(Bytes frame) {
    const uint16_t crc = Crc16(frame.data(), static_cast<int16_t>(frame.size()));
    frame.push_back(static_cast<uint8_t>(crc));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    return frame;
}

inline bool CrcIntact(const Bytes& f) {
    if (f.size() < 2) return false;
    const uint16_t crc = Crc16(f.data(), static_cast<int16_t>(f.size() - 2));
    return f[f.size() - 2] == static_cast<uint8_t>(crc) && f[f.size() - 1] == static_cast<uint8_t>(crc >> 8);
}

class LineClient {
public:
    // Opens a terminal path (a pseudo-terminal slave), or adopts an open descriptor.
    explicit LineClient(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {
        if (fd_ < 0) return;
        termios t{};
        if (tcgetattr(fd_, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(fd_, TCSANOW, &t);
        }
        tcflush(fd_, TCIOFLUSH);
    }
    explicit LineClient(int fd) : fd_(fd) {}
    LineClient(const LineClient&) = delete;
    LineClient& operator=(const LineClient&) = delete;
    ~LineClient() {
        if (fd_ >= 0) ::close(fd_);
    }

    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }

    bool Write(const Bytes& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n < 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Reads until count bytes are in or the time is up; what came is returned either way.
    Bytes Read(std::size_t count, std::chrono::milliseconds within) {
        Bytes got;
        const auto deadline = Clock::now() + within;
        while (got.size() < count) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
            uint8_t chunk[512];
            const std::size_t want = count - got.size() < sizeof chunk ? count - got.size() : sizeof chunk;
            const ssize_t n = ::read(fd_, chunk, want);
            if (n > 0) {
                if (got.empty()) firstByte_ = Clock::now();
                got.insert(got.end(), chunk, chunk + n);
            }
        }
        return got;
    }

    // Sends a request and reads the expected number of answer bytes (and no more).
    Bytes Exchange(const Bytes& request, std::size_t expected,
                   std::chrono::milliseconds within = std::chrono::milliseconds(3000)) {
        if (!Write(request)) return {};
        return Read(expected, within);
    }

    // Exchange, then whatever else arrives within a short while: the result equals the answer
    // only when nothing came behind it.
    Bytes Ask(const Bytes& request, std::size_t expected) {
        Bytes got = Exchange(request, expected);
        const Clock::time_point first = firstByte_;
        const Bytes extra = Read(1024, std::chrono::milliseconds(100));
        got.insert(got.end(), extra.begin(), extra.end());
        firstByte_ = first;
        return got;
    }

    // When the first byte of the last Read arrived.
    Clock::time_point FirstByte() const { return firstByte_; }

private:
    int fd_ = -1;
    Clock::time_point firstByte_{};
};

}  // namespace vok::sim::test
