// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// A serial device in front of another that lets every frame it sends take its wire time at 8E1
// before handing it on, as a real line delivers a request to the instrument only once its last
// byte is through. With the simulator pacing its answers the same way, both directions of an
// exchange cost what they cost on a wire, and anything the master adds shows as the remainder.
#pragma once

#include <time.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "link/forwarding_device.h"
#include "simulator_server.h"

namespace vok::bench {

class PacedWrites : public ForwardingDevice {
public:
    // baud 0: the speed of each opening, as the line would run at it.
    PacedWrites(std::unique_ptr<SerialDevice> inner, uint32_t baud)
        : ForwardingDevice(std::move(inner)), fixed_(baud), baud_(baud) {}

    bool open(const std::string& device, uint32_t baud, const CommTimeouts& timeouts) override {
        if (fixed_ == 0) baud_ = baud;
        return inner().open(device, baud, timeouts);
    }
    uint32_t write(const uint8_t* bytes, uint32_t count) override {
        timespec until{};
        clock_gettime(CLOCK_MONOTONIC, &until);
        const int64_t ns = int64_t{until.tv_nsec} + sim::WireTimeNs(count, baud_);
        until.tv_sec += static_cast<time_t>(ns / 1'000'000'000);
        until.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
        }
        pacedNs_ += sim::WireTimeNs(count, baud_);
        return inner().write(bytes, count);
    }
    // The wire time the writes have taken so far.
    double PacedMs() const { return static_cast<double>(pacedNs_) / 1e6; }

private:
    uint32_t fixed_;
    uint32_t baud_;
    int64_t pacedNs_ = 0;
};

}  // namespace vok::bench
