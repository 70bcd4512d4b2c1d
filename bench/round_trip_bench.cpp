// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Round trip against a reference stack: one read of the two version registers on an unpaced
// pseudo-terminal against the simulator, our COM port and master against libmodbus's RTU master.
// Both open the same device exclusively, so they take turns in batches, interleaved, so that a
// noisy spell of the machine falls on both alike.
//
// Ours keeps the frame silence of 3.5 characters after every answer (a reply is over only then);
// libmodbus keeps none, so its exchanges are followed by the same silence, waited for on the
// same clock, and the comparison shows what each stack adds to the same protocol.
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "benches.h"
#include "link/com_port.h"
#include "link/serial_device.h"
#include "modbus/master.h"
#include "simulator.h"
#include "simulator_server.h"
#include "support/fake_controls.h"

#ifdef VOK_HAVE_LIBMODBUS
#include <modbus.h>
#endif

namespace vok::bench {
namespace {

constexpr int Batches = 10;
constexpr int WarmUp = 20;

void OursBatch(const std::string& path, int count, std::vector<double>& samples) {
    ComPort port(MakePlatformSerialDevice(), [] {});
    std::array<std::string, 256> table{};
    table[0] = path;
    port.SetPortTable(table);
    port.CurrentPort = 1;
    if (!port.PrepareCom(SpeedTable[3])) throw std::runtime_error("cannot open " + path);
    test::FakeControls log;
    const bool trafficLog = false;
    ModbusMaster master(port, log, trafficLog);
    for (int i = -WarmUp; i < count; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const uint8_t status = master.ReadRegisters(1, RegVersion, 2, 0);
        const double ms = MillisecondsSince(start);
        if (status != E_noer) throw std::runtime_error("our read failed");
        if (i >= 0) samples.push_back(ms);
    }
    port.CloseCom();
}

#ifdef VOK_HAVE_LIBMODBUS
void LibmodbusBatch(const std::string& path, int count, std::vector<double>& samples) {
    modbus_t* ctx = modbus_new_rtu(path.c_str(), 19200, 'E', 8, 1);
    if (ctx == nullptr || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0) {
        if (ctx != nullptr) modbus_free(ctx);
        throw std::runtime_error("libmodbus cannot open " + path);
    }
    uint16_t registers[2];
    for (int i = -WarmUp; i < count; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const int got = modbus_read_registers(ctx, RegVersion, 2, registers);
        std::this_thread::sleep_until(std::chrono::steady_clock::now() + FrameGap(19200));
        const double ms = MillisecondsSince(start);
        if (got != 2) {
            modbus_close(ctx);
            modbus_free(ctx);
            throw std::runtime_error("libmodbus read failed");
        }
        if (i >= 0) samples.push_back(ms);
    }
    modbus_close(ctx);
    modbus_free(ctx);
}
#endif

}  // namespace

std::vector<Row> RoundTripBench(int requests) {
    sim::Simulator simulator;
    sim::SimulatorServer server(simulator);
    if (!server.Start(sim::ServeOptions{})) throw std::runtime_error("simulator: " + server.Error());
    const std::string path = server.Path();

    std::vector<double> ours, reference;
    const int perBatch = requests / Batches;
    for (int b = 0; b < Batches; ++b) {
        OursBatch(path, perBatch, ours);
#ifdef VOK_HAVE_LIBMODBUS
        LibmodbusBatch(path, perBatch, reference);
#endif
    }
    const Summary o = Summarise(ours);
    Row row;
    row.comparison = "2-register read, unpaced pty: ours vs libmodbus";
    row.measured = FormatMs(o.median);
#ifdef VOK_HAVE_LIBMODBUS
    const Summary r = Summarise(reference);
    row.reference = FormatMs(r.median) + " libmodbus + silence";
    row.ratio = o.median / r.median;
    row.target = "<= 1.00";
    row.met = row.ratio <= 1.0;
    char note[128];
    std::snprintf(note, sizeof note, "%zu each; p99 %s vs %s (ratio %.3f)", o.count, FormatMs(o.p99).c_str(),
                  FormatMs(r.p99).c_str(), o.p99 / r.p99);
    row.note = note;
#else
    row.reference = "libmodbus not built in";
    row.note = "p99 " + FormatMs(o.p99);
#endif
    return {row};
}

}  // namespace vok::bench
