// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The device behind the COM port, chosen by the name at each opening.
#include <utility>

#include "link/tcp_address.h"
#include "link/tcp_device.h"

namespace vok {

namespace {

class LineDevice final : public SerialDevice {
public:
    LineDevice(std::unique_ptr<SerialDevice> serial, std::unique_ptr<SerialDevice> network)
        : serial_(std::move(serial)), network_(std::move(network)), active_(serial_.get()) {}

    bool open(const std::string& device, uint32_t baud, const CommTimeouts& timeouts) override {
        active_->close();
        active_ = IsTcpName(device) && network_ ? network_.get() : serial_.get();
        return active_->open(device, baud, timeouts);
    }
    bool isOpen() const override { return active_->isOpen(); }
    void close() override { active_->close(); }
    void purgeInput() override { active_->purgeInput(); }
    void purgeOutput() override { active_->purgeOutput(); }
    void setDtr(bool raised) override { active_->setDtr(raised); }
    void setRts(bool raised) override { active_->setRts(raised); }
    uint32_t write(const uint8_t* bytes, uint32_t count) override { return active_->write(bytes, count); }
    uint32_t read(uint8_t* buffer, uint32_t count) override { return active_->read(buffer, count); }
    uint32_t discardPending() override { return active_->discardPending(); }
    uint32_t readUntil(uint8_t* buffer, uint32_t count,
                       std::chrono::steady_clock::time_point deadline) override {
        return active_->readUntil(buffer, count, deadline);
    }
    void setCancel(const LineCancel* cancel) override {
        SerialDevice::setCancel(cancel);
        serial_->setCancel(cancel);
        if (network_) network_->setCancel(cancel);
    }
    bool gone() const override { return active_->gone(); }
    OpenFailure lastFailure() const override { return active_->lastFailure(); }
    std::string lastFailureText() const override { return active_->lastFailureText(); }
    std::string lineFault() const override { return active_->lineFault(); }

private:
    std::unique_ptr<SerialDevice> serial_;
    std::unique_ptr<SerialDevice> network_;
    SerialDevice* active_;  // the one the last opening went to
};

}  // namespace

std::unique_ptr<SerialDevice> MakeLineDevice(std::unique_ptr<SerialDevice> serial,
                                             std::unique_ptr<SerialDevice> network) {
    return std::make_unique<LineDevice>(std::move(serial), std::move(network));
}

}  // namespace vok
