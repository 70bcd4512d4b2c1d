// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// A serial device in front of another one that records what the COM port asked of it: every
// opening with its speed and time-outs, and every frame written. It can also refuse openings with
// a given reason, as a missing, busy or forbidden device would, and call the test back before a
// frame goes out (to change the instrument's behaviour in the middle of a transfer).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "link/serial_device.h"

namespace vok::test {

class RecordingDevice : public SerialDevice {
public:
    struct Opening {
        std::string device;
        uint32_t baud;
        CommTimeouts timeouts;
    };

    // Shared with the test after the device has been handed to the COM port.
    struct Record {
        std::vector<Opening> openings;
        std::vector<std::vector<uint8_t>> frames;
        OpenFailure refuse = OpenFailure::None;  // refuse every opening with this reason
        std::string refuseText = "refused by the test";
        // Called with every frame before it is written; its index counts from 0.
        std::function<void(std::size_t index, const std::vector<uint8_t>& frame)> beforeWrite;
    };

    RecordingDevice(std::unique_ptr<SerialDevice> inner, std::shared_ptr<Record> record)
        : inner_(std::move(inner)), record_(std::move(record)) {}

    bool open(const std::string& device, uint32_t baud, const CommTimeouts& timeouts) override {
        record_->openings.push_back({device, baud, timeouts});
        if (record_->refuse != OpenFailure::None) return false;
        return inner_->open(device, baud, timeouts);
    }
    bool isOpen() const override { return inner_->isOpen(); }
    void close() override { inner_->close(); }
    void purgeInput() override { inner_->purgeInput(); }
    void purgeOutput() override { inner_->purgeOutput(); }
    void setDtr(bool raised) override { inner_->setDtr(raised); }
    void setRts(bool raised) override { inner_->setRts(raised); }
    uint32_t write(const uint8_t* bytes, uint32_t count) override {
        std::vector<uint8_t> frame(bytes, bytes + count);
        if (record_->beforeWrite) record_->beforeWrite(record_->frames.size(), frame);
        record_->frames.push_back(std::move(frame));
        return inner_->write(bytes, count);
    }
    uint32_t read(uint8_t* buffer, uint32_t count) override { return inner_->read(buffer, count); }
    uint32_t discardPending() override { return inner_->discardPending(); }
    void setCancel(const LineCancel* cancel) override {
        SerialDevice::setCancel(cancel);
        inner_->setCancel(cancel);
    }
    uint32_t readUntil(uint8_t* buffer, uint32_t count,
                       std::chrono::steady_clock::time_point deadline) override {
        return inner_->readUntil(buffer, count, deadline);
    }
    bool gone() const override { return inner_->gone(); }
    OpenFailure lastFailure() const override {
        return record_->refuse != OpenFailure::None ? record_->refuse : inner_->lastFailure();
    }
    std::string lastFailureText() const override {
        return record_->refuse != OpenFailure::None ? record_->refuseText : inner_->lastFailureText();
    }
    std::string lineFault() const override { return inner_->lineFault(); }

private:
    std::unique_ptr<SerialDevice> inner_;
    std::shared_ptr<Record> record_;
};

}  // namespace vok::test
