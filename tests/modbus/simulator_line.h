// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The master against the simulated instrument's server: both sides real, the line a
// pseudo-terminal that the server creates.
#pragma once

#include <array>
#include <string>

#include "link/com_port.h"
#include "modbus/master.h"
#include "simulator.h"
#include "simulator_server.h"
#include "support/fake_controls.h"

namespace vok::test {

struct SimulatorLine {
    sim::Simulator simulator;
    sim::SimulatorServer server{simulator};
    FakeControls log;
    bool trafficLog = false;
    ComPort port{MakePlatformSerialDevice(), [] { return 3; }, [] {}};
    ModbusMaster master{port, log, trafficLog};

    bool open() {
        if (!server.Start({})) return false;
        std::array<std::string, 256> table{};
        table[0] = server.Path();
        port.SetPortTable(table);
        return port.PrepareCom();
    }
};

}  // namespace vok::test
