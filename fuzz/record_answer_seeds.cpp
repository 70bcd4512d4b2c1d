// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Records the seeds of the answers fuzz target from the simulator: the exchanges of
// answer_sequence.h run against the simulated instrument on a pseudo-terminal, and every receive
// is written down in the script format of scripted_serial_device.h (a length byte, then the
// bytes as they arrived). One file per line condition, into the folder given.
//
//   record_answer_seeds fuzz/corpus/answers
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "answer_sequence.h"
#include "link/forwarding_device.h"
#include "simulator.h"
#include "simulator_server.h"
#include "support/fake_controls.h"

namespace {

using namespace vok;

// Holds only a reference to the script, so the vector must outlive the device, and the bytes stay
// readable while the configurator still owns the device.
class RecordingReads : public ForwardingDevice {
public:
    RecordingReads(std::unique_ptr<SerialDevice> inner, std::vector<uint8_t>& script)
        : ForwardingDevice(std::move(inner)), script_(script) {}
    uint32_t read(uint8_t* buffer, uint32_t count) override {
        const uint32_t n = inner().read(buffer, count);
        // A read that brings nothing still adds its length byte, 0, so the empty receive keeps its
        // place in the script. A read of the three bytes 01 03 04 adds 03 01 03 04.
        script_.push_back(static_cast<uint8_t>(n));
        script_.insert(script_.end(), buffer, buffer + n);
        return n;
    }

private:
    std::vector<uint8_t>& script_;
};

// The name doubles as the seed's file name, so two conditions sharing one would overwrite each
// other's file.
struct Condition {
    const char* name;
    std::function<void(sim::Simulator&)> set;
};

// Each call builds its own simulator, server and configurator, so nothing set for one condition
// carries over to the next. The condition is applied before the server starts, so the first
// request already meets it.
bool Record(const std::string& folder, const Condition& c) {
    sim::Simulator simulator;
    c.set(simulator);
    sim::SimulatorServer server(simulator);
    if (!server.Start(sim::ServeOptions{})) {
        std::fprintf(stderr, "%s: %s\n", c.name, server.Error().c_str());
        return false;
    }
    // Declared before the configurator, which owns the device writing here: locals are destroyed
    // in reverse order, so the script goes last.
    std::vector<uint8_t> script;
    TInstrument instrument;
    test::FakeControls controls;
    Configurator app(instrument, controls, controls,
                     std::make_unique<RecordingReads>(MakePlatformSerialDevice(), script));
    app.Start({{server.Path(), "sim"}});
    // Always true, because the simulator has no script that could run out; all MeasurementPolls
    // rounds are recorded.
    fuzz::PlayAnswerSequence(app, [] { return true; });
    std::ofstream(folder + "/" + c.name, std::ios::binary)
        .write(reinterpret_cast<const char*>(script.data()), static_cast<std::streamsize>(script.size()));
    std::printf("%-22s %5zu bytes\n", c.name, script.size());
    return true;
}

void Measured(sim::Simulator& s, int32_t v) { s.SetMeasuredValue(v); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::vector<Condition> conditions{
        {"layout32", [](sim::Simulator&) {}},
        {"layout16",
         [](sim::Simulator& s) {
             // The version goes in first, so that the memory reset runs with it already set.
             s.SetVersion(0x015B0001);
             s.ResetMemory();
         }},
        {"refused_version", [](sim::Simulator& s) { s.SetVersion(0x01500051); }},
        {"measured_160", [](sim::Simulator& s) { Measured(s, 160000); }},
        {"measured_999", [](sim::Simulator& s) { Measured(s, 999000); }},
        {"measured_over", [](sim::Simulator& s) { Measured(s, 9999000); }},
        {"measured_negative", [](sim::Simulator& s) { Measured(s, -5000); }},
        {"window_exception",
         [](sim::Simulator& s) {
             sim::Faults f;
             // The key is the start address that a configuration write carries in its request.
             f.exceptions[0x0048] = 2;
             s.SetFaults(f);
         }},
        {"bad_crc",
         [](sim::Simulator& s) {
             sim::Faults f;
             f.badCrc = true;
             s.SetFaults(f);
         }},
        {"truncated",
         [](sim::Simulator& s) {
             sim::Faults f;
             f.truncate = true;
             s.SetFaults(f);
         }},
        {"garbage_before",
         [](sim::Simulator& s) {
             sim::Faults f;
             f.garbage = 5;
             s.SetFaults(f);
         }},
    };
    bool ok = true;
    // Record stands on the left of && so that it still runs once ok is false: one failed condition
    // doesn't stop the rest, but the exit code becomes 1.
    for (const Condition& c : conditions) ok = Record(argv[1], c) && ok;
    return ok ? 0 : 1;
}
