// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// A serial device whose received bytes come from a script instead of a line: the fuzz targets
// drive the real COM port, Modbus master and callers with it, at memory speed.
//
// The script is a run of chunks. Each receive takes one length byte n from the script and then
// delivers min(n, count, what is left) bytes, so one chunk is one answer as it arrived, short,
// long or cut off. An exhausted script behaves like a line that stays silent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "link/serial_device.h"

namespace vok::fuzz {

class ScriptedSerialDevice : public SerialDevice {
public:
    ScriptedSerialDevice(const uint8_t* script, std::size_t size) : script_(script), size_(size) {}

    bool open(const std::string&, uint32_t, const CommTimeouts&) override {
        open_ = true;
        return true;
    }
    bool isOpen() const override { return open_; }
    void close() override { open_ = false; }

    void purgeInput() override {}
    void purgeOutput() override {}
    void setDtr(bool) override {}
    void setRts(bool) override {}

    uint32_t write(const uint8_t*, uint32_t count) override { return open_ ? count : 0; }

    uint32_t read(uint8_t* buffer, uint32_t count) override {
        if (!open_ || at_ >= size_) return 0;
        std::size_t n = script_[at_++];
        if (n > count) n = count;
        if (n > size_ - at_) n = size_ - at_;
        std::memcpy(buffer, script_ + at_, n);
        at_ += n;
        return static_cast<uint32_t>(n);
    }

    // Nothing is ever waiting between exchanges: every byte belongs to the receive that takes it.
    uint32_t discardPending() override { return 0; }
    // Nor does anything run on past an answer; the silence after it costs no time.
    uint32_t readUntil(uint8_t*, uint32_t, std::chrono::steady_clock::time_point) override { return 0; }

    OpenFailure lastFailure() const override { return OpenFailure::None; }
    std::string lastFailureText() const override { return {}; }

    bool exhausted() const { return at_ >= size_; }

private:
    const uint8_t* script_;
    std::size_t size_;
    std::size_t at_ = 0;
    bool open_ = false;
};

}  // namespace vok::fuzz
