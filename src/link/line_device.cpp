// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The device behind the COM port, chosen by the name at each opening.
#include <utility>

#include "link/forwarding_device.h"
#include "link/tcp_address.h"
#include "link/tcp_device.h"

namespace vok {

namespace {

class LineDevice final : public ForwardingDevice {
public:
    LineDevice(std::unique_ptr<SerialDevice> serial, std::unique_ptr<SerialDevice> network)
        : ForwardingDevice(*serial), serial_(std::move(serial)), network_(std::move(network)) {}

    bool open(const std::string& device, uint32_t baud, const CommTimeouts& timeouts) override {
        inner().close();
        forwardTo(IsTcpName(device) && network_ ? *network_ : *serial_);  // the one this opening goes to
        return inner().open(device, baud, timeouts);
    }
    void setCancel(const LineCancel* cancel) override {
        // Both devices: the one not in use now may be the next opening's.
        ForwardingDevice::setCancel(cancel);
        serial_->setCancel(cancel);
        if (network_) network_->setCancel(cancel);
    }
    void setClock(LineClock& clock) override {
        ForwardingDevice::setClock(clock);
        serial_->setClock(clock);
        if (network_) network_->setClock(clock);
    }

private:
    std::unique_ptr<SerialDevice> serial_;
    std::unique_ptr<SerialDevice> network_;
};

}  // namespace

std::unique_ptr<SerialDevice> MakeLineDevice(std::unique_ptr<SerialDevice> serial,
                                             std::unique_ptr<SerialDevice> network) {
    return std::make_unique<LineDevice>(std::move(serial), std::move(network));
}

}  // namespace vok
