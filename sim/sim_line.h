// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The simulated instrument on a line inside the program: a SerialDevice that hands each request
// to a Simulator and gives back its answer, with no terminal or socket between them. The demo
// instrument of --demo uses it on every platform.
//
// What is written is cut into frames as the instrument would cut it (rtu_framer.h); a receive
// that begins counts as the silence after the request, so a frame that only silence ends is
// answered then. A receive follows the line's time-outs: it ends at once when its count is there,
// one interval after the last byte when fewer came, and after the total time-out when none came
// (nothing more can arrive while the master waits, since the master alone makes the instrument
// speak). The server's timing faults (turnaround, late, pacing) are not applied; the byte faults
// are, by Simulator::Respond.
//
// Opening the line's own name reaches the simulator; any other name goes to the device given
// behind it (the program's serial and TCP devices), so that the demo sits in the port list beside
// the real ports.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "link/serial_device.h"
#include "rtu_framer.h"
#include "simulator.h"

namespace vok::sim {

class SimLine final : public SerialDevice {
public:
    SimLine(Simulator& simulator, std::string name, std::unique_ptr<SerialDevice> otherwise = nullptr);

    bool open(const std::string& device, uint32_t baud, const CommTimeouts& timeouts) override;
    bool isOpen() const override;
    void close() override;
    void purgeInput() override;
    void purgeOutput() override;
    void setDtr(bool raised) override;
    void setRts(bool raised) override;
    uint32_t write(const uint8_t* bytes, uint32_t count) override;
    uint32_t read(uint8_t* buffer, uint32_t count) override;
    uint32_t discardPending() override;
    uint32_t readUntil(uint8_t* buffer, uint32_t count,
                       std::chrono::steady_clock::time_point deadline) override;
    OpenFailure lastFailure() const override;
    std::string lastFailureText() const override;
    bool gone() const override;
    std::string lineFault() const override;
    void setCancel(const LineCancel* cancel) override;
    void setClock(LineClock& clock) override;

    // The answer bytes not yet received.
    std::size_t Waiting() const { return answers_.size(); }

private:
    bool own() const { return active_ == nullptr; }
    void Answer(RtuFramer::Frames& frames);
    void Silence();  // the master has stopped sending: what only silence ends is answered
    uint32_t Take(uint8_t* buffer, uint32_t count);

    Simulator& simulator_;
    std::string name_;
    std::unique_ptr<SerialDevice> otherwise_;
    SerialDevice* active_ = nullptr;  // the other device while it has the opening; null: this line
    bool open_ = false;
    OpenFailure failure_ = OpenFailure::None;
    CommTimeouts timeouts_{};
    RtuFramer framer_;
    std::deque<uint8_t> answers_;
};

}  // namespace vok::sim
