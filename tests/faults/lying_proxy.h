// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// A lying line in front of the simulated instrument: the configurator opens one side of a
// pseudo-terminal, a thread of the proxy plays the line on the other. Each request is cut out of
// the byte stream as the instrument would cut it and handed to the test's liar, which decides
// what goes back: the instrument's own answer (Instrument() carries the request out), an echo of
// some other request that never reached the instrument, another block's answer, an exception,
// silence, or a hang-up. Every answer it makes up ends in a right CRC, so only what it says can
// give it away: the misconfigured gateway that hands one connection's replies to another, the
// answer repeated after its time, the blocks that come in the wrong order.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "rtu_framer.h"
#include "simulator.h"
#include "support/pty_pair.h"

namespace vok::test {

class LyingProxy {
public:
    // The bytes the line sends back for one request; nullopt: nothing.
    using Liar = std::function<std::optional<Bytes>(LyingProxy&, const Bytes& request)>;

    explicit LyingProxy(sim::Simulator& simulator) : simulator_(simulator), thread_([this] { Run(); }) {}
    ~LyingProxy() {
        stopping_ = true;
        thread_.join();
    }
    LyingProxy(const LyingProxy&) = delete;
    LyingProxy& operator=(const LyingProxy&) = delete;

    const std::string& Path() const { return pty_.slavePath(); }

    // From the next request on; an empty liar tells the truth.
    void SetLiar(Liar liar) {
        std::lock_guard lock(mutex_);
        liar_ = std::move(liar);
    }

    // The instrument's own answer to a request, which it carries out.
    Bytes Instrument(const Bytes& request) { return simulator_.Answer(request.data(), request.size()); }

    // The line goes dead: the port sees a hang-up. Only from inside a liar.
    void HangUp() {
        pty_.closeMaster();
        hungUp_ = true;
    }

    // Requests seen so far, as they came.
    std::vector<Bytes> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void Run() {
        sim::RtuFramer framer;
        while (!stopping_) {
            if (hungUp_) {
                std::this_thread::sleep_for(milliseconds(5));
                continue;
            }
            // Byte by byte, so that a request is served as soon as its last byte is in.
            const Bytes got = pty_.receive(1, milliseconds(20));
            sim::RtuFramer::Frames frames;
            if (got.empty()) {
                framer.Flush(frames);
            } else {
                framer.Push(got.data(), got.size(), frames);
            }
            for (const auto& frame : frames) Serve(Bytes(frame.begin(), frame.end()));
        }
    }

    void Serve(const Bytes& request) {
        Liar liar;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
            liar = liar_;
        }
        const std::optional<Bytes> answer =
            liar ? liar(*this, request) : std::optional<Bytes>(Instrument(request));
        if (answer && !answer->empty() && !hungUp_) pty_.send(*answer);
    }

    sim::Simulator& simulator_;
    PtyPair pty_;
    mutable std::mutex mutex_;
    Liar liar_;
    std::vector<Bytes> requests_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> hungUp_{false};
    std::thread thread_;
};

// Frames the liars recognise and make up. A request is told by its function and its four bytes
// of start and quantity (register and value); address and CRC are the line's.
inline Bytes Frame(uint8_t address, uint8_t function, uint16_t first, uint16_t second) {
    return WithCrc({address, function, static_cast<uint8_t>(first >> 8), static_cast<uint8_t>(first),
                    static_cast<uint8_t>(second >> 8), static_cast<uint8_t>(second)});
}
inline bool Is(const Bytes& request, uint8_t function, uint16_t first, uint16_t second) {
    return request.size() >= 8 && request[1] == function && request[2] == (first >> 8) &&
           request[3] == (first & 0xFF) && request[4] == (second >> 8) && request[5] == (second & 0xFF);
}
inline Bytes ExceptionFrame(uint8_t address, uint8_t function, uint8_t code) {
    return WithCrc({address, static_cast<uint8_t>(function | 0x80), code});
}

}  // namespace vok::test
