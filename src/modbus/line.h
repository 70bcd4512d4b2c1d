// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// One RS-485 line: its port, the Modbus master on it and the traffic log the master keeps, where
// the blocking part of each exchange runs, and the operator's cancel with the quiet after it.
//
// Every instrument on the line is talked to through this one master, one exchange at a time and
// in the order asked: an instrument (params/instrument.h) says where its requests go, the line
// carries them. The window's session, the batch and the line of instruments each run on a line.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "link/com_port.h"
#include "link/exchange_runner.h"
#include "link/serial_device.h"
#include "modbus/master.h"
#include "view/log_sink.h"

namespace vok {

class Line {
public:
    // trafficLog: the service mode's switch of the traffic log, read at every request; beep: the
    // platform beep, sounded when the port does not open.
    Line(std::unique_ptr<SerialDevice> device, LogSink& log, const bool& trafficLog,
         std::function<void()> beep = {});
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    // Where the blocking parts run (the window's line thread); null: in place.
    void SetRunner(ExchangeRunner* runner) { port.SetRunner(runner); }
    // Any thread: the exchange under way ends, and every one asked while the cancel stands fails
    // without sending; Resume lets the line run again.
    void Cancel() { port.Cancel().Cancel(); }
    void Resume() { port.Cancel().Clear(); }
    bool Cancelled() const { return port.Cancelled(); }
    // After a request a cancel abandoned: the line left quiet, what was still coming thrown away.
    void SettleAfterCancel() { port.SettleAfterCancel(); }

    ComPort port;
    ModbusMaster master;
};

}  // namespace vok
