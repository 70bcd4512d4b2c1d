// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// A serial device in front of another one: every call goes through to the inner device, and a
// wrapper overrides only what it adds (recording, pacing, choosing the device by name). The
// cancel and the clock are kept here and passed on.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "link/serial_device.h"

namespace vok {

class ForwardingDevice : public SerialDevice {
public:
    explicit ForwardingDevice(std::unique_ptr<SerialDevice> inner)
        : owned_(std::move(inner)), target_(owned_.get()) {}

    bool open(const std::string& device, uint32_t baud, const CommTimeouts& timeouts) override {
        return target_->open(device, baud, timeouts);
    }
    bool isOpen() const override { return target_->isOpen(); }
    void close() override { target_->close(); }
    void purgeInput() override { target_->purgeInput(); }
    void purgeOutput() override { target_->purgeOutput(); }
    void setDtr(bool raised) override { target_->setDtr(raised); }
    void setRts(bool raised) override { target_->setRts(raised); }
    uint32_t write(const uint8_t* bytes, uint32_t count) override { return target_->write(bytes, count); }
    uint32_t read(uint8_t* buffer, uint32_t count) override { return target_->read(buffer, count); }
    uint32_t discardPending() override { return target_->discardPending(); }
    uint32_t readUntil(uint8_t* buffer, uint32_t count,
                       std::chrono::steady_clock::time_point deadline) override {
        return target_->readUntil(buffer, count, deadline);
    }
    void setCancel(const LineCancel* cancel) override {
        SerialDevice::setCancel(cancel);
        target_->setCancel(cancel);
    }
    void setClock(LineClock& clock) override {
        SerialDevice::setClock(clock);
        target_->setClock(clock);
    }
    OpenFailure lastFailure() const override { return target_->lastFailure(); }
    std::string lastFailureText() const override { return target_->lastFailureText(); }
    bool gone() const override { return target_->gone(); }
    std::string lineFault() const override { return target_->lineFault(); }

protected:
    // For a wrapper that owns several devices and forwards to one of them at a time.
    explicit ForwardingDevice(SerialDevice& target) : target_(&target) {}
    void forwardTo(SerialDevice& target) { target_ = &target; }
    SerialDevice& inner() const { return *target_; }

private:
    std::unique_ptr<SerialDevice> owned_;
    SerialDevice* target_;
};

}  // namespace vok
