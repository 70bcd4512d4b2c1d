// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Waiting costs nothing: a request whose answer never comes blocks in poll() for the whole
// time-out and uses next to no CPU. Measured on a pseudo-terminal whose other side stays silent,
// with the normal time-outs (9-byte answer: 5900 ms) and with the link test's short ones (95 ms).
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "benches.h"
#include "link/com_port.h"
#include "link/serial_device.h"
#include "modbus/master.h"
#include "silent_pty.h"
#include "support/cpu_time.h"
#include "view/log_sink.h"

namespace vok::bench {
namespace {

class NullLog : public LogSink {
public:
    void appendLine(std::string_view) override {}
    void clear() override {}
};

struct Outcome {
    double wallMs = 0;
    double cpuMs = 0;
};

// Requests of 2 registers (9-byte answer) at a line that never answers.
Outcome SilentRequests(bool shortTimeouts, int count) {
    std::string name;
    const int master = OpenSilentPty(name);

    ComPort port(MakePlatformSerialDevice(), [] {});
    std::array<std::string, 256> table{};
    table[0] = name;
    port.SetPortTable(table);
    port.CurrentPort = 1;
    port.ShortTimeouts = shortTimeouts;
    if (!port.PrepareCom(SpeedTable[3])) throw std::runtime_error("cannot open " + name);
    port.ShortTimeouts = false;
    NullLog log;
    const bool trafficLog = false;
    ModbusMaster modbus(port, log, trafficLog);

    Outcome out;
    const double cpu0 = vok::test::ProcessCpuMs();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        if (modbus.ReadRegisters(1, RegLinkCheck, 2, 0) != E_nrpl)
            throw std::runtime_error("a silent line produced an answer");
    }
    out.wallMs = MillisecondsSince(start);
    out.cpuMs = vok::test::ProcessCpuMs() - cpu0;
    port.CloseCom();
    close(master);
    return out;
}

Row IdleRow(const char* what, const Outcome& o, int count) {
    Row row;
    row.comparison = what;
    row.measured = "CPU " + FormatMs(o.cpuMs / count);
    row.reference = "wall " + FormatMs(o.wallMs / count);
    row.ratio = o.cpuMs / o.wallMs;
    row.target = "< 0.010";
    row.met = row.ratio < 0.010;
    char note[64];
    std::snprintf(note, sizeof note, "%d request(s), CPU %.4f %% of wall", count, 100.0 * row.ratio);
    row.note = note;
    return row;
}

}  // namespace

std::vector<Row> IdleBench(int normalRuns, int shortRuns) {
    std::vector<Row> rows;
    rows.push_back(
        IdleRow("no answer, normal time-outs (5900 ms)", SilentRequests(false, normalRuns), normalRuns));
    rows.push_back(
        IdleRow("no answer, link-test time-outs (95 ms)", SilentRequests(true, shortRuns), shortRuns));
    return rows;
}

}  // namespace vok::bench
