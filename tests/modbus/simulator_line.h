// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The master against the simulated instrument's server: both sides real, the line a
// pseudo-terminal that the server creates (support/sim_on_pty.h).
#pragma once

#include "link/com_port.h"
#include "modbus/master.h"
#include "support/fake_controls.h"
#include "support/sim_on_pty.h"

namespace vok::test {

struct SimulatorLine : SimOnPty {
    FakeControls log;
    bool trafficLog = false;
    ComPort port{MakePlatformSerialDevice(), [] {}};
    ModbusMaster master{port, log, trafficLog};

    bool open() {
        if (!Serve()) return false;
        port.SetPortTable(PortTable());
        return port.PrepareCom(SpeedTable[3]);
    }
};

}  // namespace vok::test
