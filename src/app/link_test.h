// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The service link test: reads the same two registers every 100 ms with the short time-outs and
// counts exchanges made (TestSent) and answered (TestOk), shown in status panel 3.
#pragma once

#include <cstdint>

#include "app/connection.h"
#include "link/com_port.h"
#include "modbus/master.h"
#include "params/form_refresh.h"
#include "params/instrument.h"
#include "view/controls.h"

namespace vok {

class LinkTest {
public:
    LinkTest(ComPort& port, ModbusMaster& master, TInstrument& instrument, Controls& controls,
             Connection& connection, const FormRefresh& refresh);

    int32_t TestSent = 0;
    int32_t TestOk = 0;

    void ToggleLinkTest(const LinePort& port);
    bool OpenTestPort(const LinePort& port);
    void LinkTestStep();

private:
    ComPort& port_;
    ModbusMaster& master_;
    TInstrument& instrument_;
    Controls& controls_;
    Connection& connection_;
    const FormRefresh& refresh_;
};

}  // namespace vok
