// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The configurator over fake controls, on the real POSIX serial code, talking to the simulated
// instrument on a pseudo-terminal whose faults a test plans request by request: the n-th request
// from now gets a damaged CRC, noise, a late answer or an exception, the others go clean.
//
// It can also pull the plug: stop the simulator (which closes the pseudo-terminal's master side,
// a hang-up for the port) between two exchanges, or from a second thread as soon as the n-th
// answer from now starts on the line, so that with pacing the answer is cut in the middle.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/cpu_time.h"
#include "support/sim_rig.h"

namespace vok::test {

// What a call cost: wall and CPU time of this thread.
struct Cost {
    double wallMs = 0;
    double cpuMs = 0;
};

template <class F>
Cost Measure(F&& call) {
    const double cpu = ThreadCpuMs();
    const auto start = std::chrono::steady_clock::now();
    call();
    Cost c;
    c.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    c.cpuMs = ThreadCpuMs() - cpu;
    return c;
}

// A memory unlike `from` in every byte a transfer moves, keeping what the instrument itself acts
// on: its address (9), its speed (10) and its firmware version (676..679).
inline sim::Memory Pattern(const sim::Memory& from, uint8_t seed) {
    sim::Memory m = from;
    for (std::size_t i = 0; i < m.size(); ++i) {
        if (i == sim::AddressOffset || i == sim::SpeedOffset) continue;
        if (i >= sim::FirmwareOffset && i < sim::FirmwareOffset + 4) continue;
        auto b = static_cast<uint8_t>(i * 7 + seed);
        if (b == from[i]) b = static_cast<uint8_t>(b + 1);
        m[i] = b;
    }
    return m;
}

inline bool SameBytes(const Image& image, const sim::Memory& memory, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        if (image[i] != memory[i]) return false;
    }
    return true;
}

// A waiting receive blocks in poll(); spinning through a time-out would burn it all as CPU.
inline constexpr double IdleCpuLimitMs = 150.0;

class FaultLine : public ::testing::Test, protected SimOnPty, protected ConfiguratorRig {
protected:
    explicit FaultLine(int32_t version = sim::DefaultVersion) : SimOnPty(1, version) {}

    void SetUp() override {
        sim::ServeOptions options;
        options.trace = [this](std::string_view line) { OnTrace(line); };
        ASSERT_TRUE(Serve(options)) << server.Error();
        path = Path();
        // A second descriptor on the port's device, opened before the port takes it exclusively:
        // it only ever polls, to see when bytes wait in the port's input queue.
        watcher = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(watcher, 0);
        Build(MakePlatformSerialDevice(), false);
        app->Start(Ports());
        controls.setIndex("DevSpd", 3);
    }

    void TearDown() override {
        if (saboteur.joinable()) {
            {
                std::lock_guard lock(mutex_);
                abandoned_ = true;
            }
            answered_.notify_all();
            saboteur.join();
        }
        app.reset();
        server.Stop();
        if (watcher >= 0) ::close(watcher);
    }

    // The faults of every request not planned otherwise.
    void SetBaseFaults(const std::function<void(sim::Faults&)>& change) {
        std::lock_guard lock(mutex_);
        change(base_);
        simulator.SetFaults(base_);
    }

    // The request `offset` places after the next one to arrive (0: the next) gets these faults
    // on top of the base ones.
    void PlanFaults(int offset, const std::function<void(sim::Faults&)>& change) {
        std::lock_guard lock(mutex_);
        plan_[requests_ + static_cast<uint64_t>(offset)] = change;
    }

    // Stops the simulator from another thread as soon as the answer `offset` places after the
    // next one starts on the line. Join `saboteur` before looking at the outcome.
    void PullPlugAtAnswer(int offset) {
        uint64_t target = 0;
        {
            std::lock_guard lock(mutex_);
            target = answers_ + static_cast<uint64_t>(offset) + 1;
        }
        saboteur = std::thread([this, target] {
            std::unique_lock lock(mutex_);
            answered_.wait(lock, [&] { return answers_ >= target || abandoned_; });
            if (abandoned_) return;
            lock.unlock();
            server.Stop();
        });
    }

    // True once bytes from the instrument wait, unread, in the port's input queue.
    bool WaitPendingInput(int timeoutMs) const {
        pollfd fd{watcher, POLLIN, 0};
        return ::poll(&fd, 1, timeoutMs) == 1 && (fd.revents & POLLIN) != 0;
    }

    uint64_t RequestsSeen() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    std::string path;
    int watcher = -1;
    std::thread saboteur;

private:
    // On the simulator's thread: "in  ..." before a frame is answered, "out ..." before the
    // answer goes on the line.
    void OnTrace(std::string_view line) {
        std::lock_guard lock(mutex_);
        if (line.rfind("in ", 0) == 0) {
            // Only a change is applied: setting the faults restarts the count of dropEvery.
            auto it = plan_.find(requests_++);
            if (it != plan_.end()) {
                sim::Faults faults = base_;
                it->second(faults);
                plan_.erase(it);
                simulator.SetFaults(faults);
                planned_ = true;
            } else if (planned_) {
                simulator.SetFaults(base_);
                planned_ = false;
            }
        } else if (line.rfind("out", 0) == 0) {
            ++answers_;
            answered_.notify_all();
        }
    }

    mutable std::mutex mutex_;
    std::condition_variable answered_;
    sim::Faults base_;
    std::map<uint64_t, std::function<void(sim::Faults&)>> plan_;
    uint64_t requests_ = 0;
    uint64_t answers_ = 0;
    bool planned_ = false;    // the faults in force are a planned request's
    bool abandoned_ = false;  // the test ended before the plug was pulled
};

}  // namespace vok::test
