// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The real serial port and Modbus master over a pseudo-terminal, with the test as the instrument:
// what the tests of the master and of the calibration commands share.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "link/com_port.h"
#include "link/serial_device.h"
#include "modbus/master.h"
#include "support/fake_controls.h"
#include "support/pty_pair.h"

namespace vok::test {

struct MasterRig {
    PtyPair pty;
    int speedIndex = 3;  // "19200"
    int beeps = 0;
    FakeControls log;  // the log pane
    bool trafficLog = true;
    ComPort port{MakePlatformSerialDevice(), [this] { ++beeps; }};
    ModbusMaster master{port, log, trafficLog};

    // Opens the slave as port 1, with the short time-outs of the link test when asked.
    bool open(bool shortTimeouts = false) {
        port.SetPortTable(pty.portTable());
        port.CurrentPort = 1;
        port.ShortTimeouts = shortTimeouts;
        return port.PrepareCom(SpeedOfIndex(speedIndex));
    }

    const std::vector<std::string>& lines() const { return log.log; }
};

// The traffic-log line of a frame, written out independently of the code under test.
inline std::string Line(const char* direction, const Bytes& bytes, std::size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string line = direction;
    char head[16];
    std::snprintf(head, sizeof head, "%02zx   ", count);
    line += head;
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t b = i < bytes.size() ? bytes[i] : 0;
        line += digits[b >> 4];
        line += digits[b & 15];
        line += ' ';
    }
    return line;
}
inline std::string Sent(const Bytes& bytes) { return Line("PC > ", bytes, bytes.size()); }
inline std::string Received(const Bytes& bytes, std::size_t count) { return Line("PC < ", bytes, count); }

}  // namespace vok::test
