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

#include "link/forwarding_device.h"

namespace vok::test {

class RecordingDevice : public ForwardingDevice {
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
        : ForwardingDevice(std::move(inner)), record_(std::move(record)) {}

    bool open(const std::string& device, uint32_t baud, const CommTimeouts& timeouts) override {
        record_->openings.push_back({device, baud, timeouts});
        if (record_->refuse != OpenFailure::None) return false;
        return inner().open(device, baud, timeouts);
    }
    uint32_t write(const uint8_t* bytes, uint32_t count) override {
        std::vector<uint8_t> frame(bytes, bytes + count);
        if (record_->beforeWrite) record_->beforeWrite(record_->frames.size(), frame);
        record_->frames.push_back(std::move(frame));
        return inner().write(bytes, count);
    }
    OpenFailure lastFailure() const override {
        return record_->refuse != OpenFailure::None ? record_->refuse : inner().lastFailure();
    }
    std::string lastFailureText() const override {
        return record_->refuse != OpenFailure::None ? record_->refuseText : inner().lastFailureText();
    }

private:
    std::shared_ptr<Record> record_;
};

}  // namespace vok::test
