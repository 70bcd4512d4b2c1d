// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The Windows build has no TCP device yet: a tcp:// entry fails to open with a report that says so.
#include "link/tcp_device.h"

namespace vok {

namespace {

class NoTcpDevice final : public SerialDevice {
public:
    bool open(const std::string&, uint32_t, const CommTimeouts&) override { return false; }
    bool isOpen() const override { return false; }
    void close() override {}
    void purgeInput() override {}
    void purgeOutput() override {}
    void setDtr(bool) override {}
    void setRts(bool) override {}
    uint32_t write(const uint8_t*, uint32_t) override { return 0; }
    uint32_t read(uint8_t*, uint32_t) override { return 0; }
    uint32_t discardPending() override { return 0; }
    OpenFailure lastFailure() const override { return OpenFailure::Other; }
    std::string lastFailureText() const override {
        return "подключение tcp:// в этой сборке не поддерживается";
    }
};

}  // namespace

std::unique_ptr<SerialDevice> MakeTcpDevice(int) { return std::make_unique<NoTcpDevice>(); }

}  // namespace vok
