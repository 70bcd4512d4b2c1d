// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The line part of the simulator rig (sim_rig.h): the simulated instrument and its server on a
// pseudo-terminal, with the port table entry for it. Free of any test framework, so that the
// window's tests take it as the core's do.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/port_entry.h"
#include "simulator.h"
#include "simulator_server.h"

namespace vok::test {

// The simulated instrument served on a pseudo-terminal of its own. Other instruments can be
// attached to the server before Serve, as on a bus.
class SimOnPty {
public:
    explicit SimOnPty(uint8_t address = 1, int32_t version = sim::DefaultVersion,
                      uint8_t speedIndex = sim::DefaultSpeedIndex)
        : simulator(address, version, speedIndex), server(simulator) {}
    SimOnPty(const SimOnPty&) = delete;
    SimOnPty& operator=(const SimOnPty&) = delete;
    ~SimOnPty() { server.Stop(); }

    // Opens the pseudo-terminal and starts answering; false with server.Error() when it cannot.
    bool Serve(const sim::ServeOptions& options = {}) { return server.Start(options); }

    // The slave side, which the port under test opens.
    std::string Path() const { return server.Path(); }
    // A port table with the line as port 1.
    std::array<std::string, 256> PortTable() const {
        std::array<std::string, 256> table{};
        table[0] = Path();
        return table;
    }
    // The port list the configurator starts with: the line alone.
    std::vector<PortEntry> Ports(const std::string& label = "демо-прибор") const { return {{Path(), label}}; }

    // Changes the simulator's faults from what they are now.
    void ChangeFaults(const std::function<void(sim::Faults&)>& change) {
        sim::Faults faults = simulator.GetFaults();
        change(faults);
        simulator.SetFaults(faults);
    }

    sim::Simulator simulator;
    sim::SimulatorServer server;
};

}  // namespace vok::test
