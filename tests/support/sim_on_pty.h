// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The line part of the simulator rig (sim_rig.h): the simulated instrument and its server on a
// pseudo-terminal, with the port table entry for it. Free of any test framework, so that the
// window's tests take it as the core's do.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "link/port_entry.h"
#include "simulator.h"
#include "simulator_server.h"

namespace vok::test {

// The simulated instrument served on a pseudo-terminal of its own. Other instruments can be
// attached to the server before Serve, as on a bus: the rig's own (AddInstrument), or a test's.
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

    // Another instrument on the line (before Serve), at its own address with its own memory, at
    // the first one's speed unless given its own (heard only at it when served with matchSpeed);
    // it lives as long as the rig. At an address another already has, only the first one hears.
    sim::Simulator& AddInstrument(uint8_t address, int32_t version = sim::DefaultVersion,
                                  std::optional<uint8_t> speedIndex = std::nullopt) {
        sim::Simulator& added =
            added_.emplace_back(address, version, speedIndex.value_or(simulator.SpeedIndex()));
        server.Attach(added);
        return added;
    }
    // The rig's instruments, the first one first; the one at an address (null: none there).
    std::vector<sim::Simulator*> Instruments() {
        std::vector<sim::Simulator*> all{&simulator};
        for (sim::Simulator& s : added_) all.push_back(&s);
        return all;
    }
    sim::Simulator* InstrumentAt(uint8_t address) {
        for (sim::Simulator* s : Instruments())
            if (s->Address() == address) return s;
        return nullptr;
    }

    // The instruments' timing on the clock the master's line runs on, a SkippingClock
    // (skipping_clock.h; give it to the master's device too): the silences are skipped, a slow
    // instrument's answer comes at its own time.
    template <class Clock>
    void PutOnClock(Clock& clock) {
        server.SetClock(&clock);
        clock.SetPeer([this] { return server.Due(); });
    }

    // Changes the simulator's faults from what they are now.
    void ChangeFaults(const std::function<void(sim::Faults&)>& change) {
        sim::Faults faults = simulator.GetFaults();
        change(faults);
        simulator.SetFaults(faults);
    }

    sim::Simulator simulator;
    sim::SimulatorServer server;

private:
    std::deque<sim::Simulator> added_;  // stays in place as it grows; the server holds references
};

}  // namespace vok::test
