// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The device scan against the wire: one speed over all 255 addresses on a line where nothing
// answers, over 255 x (the request's wire time + the short total time-out of 95 ms) and the quiet
// of the normal reply time-out the line is left with, and the time until an instrument at address
// 200, 9600 bit/s is listed with every speed ticked (19200 first, and its quiet). The
// requests take their wire time at the speed the port is opened at; the simulator paces its
// answer and, as a wire, is heard only at its own speed. The scan is driven as the dialog's timer
// drives it, one step per tick, and each step is timed: no step may hold the window long (the
// request's wire time left out of that, as a real port's write does not wait for it).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/configurator.h"
#include "app/device_scan.h"
#include "benches.h"
#include "paced_writes.h"
#include "silent_pty.h"
#include "simulator.h"
#include "simulator_server.h"
#include "support/fake_controls.h"
#include "support/inside.h"
#include "support/scan_plan.h"

using vok::test::Inside;

namespace vok::bench {
namespace {

constexpr double ShortTotalMs = 5.0 * 9 + 50;  // TestTimeouts for the 9-byte answer
constexpr double StepLimitMs = 120;
constexpr int Index2400 = 0;
constexpr int Index9600 = 2;
constexpr int Index19200 = 3;

double RequestWireMs(int speedIndex) {
    return static_cast<double>(sim::WireTimeNs(8, SpeedTable[static_cast<std::size_t>(speedIndex)])) / 1e6;
}

struct ScanRun {
    double totalMs = 0;
    std::vector<double> stepsMs;
    std::size_t requests = 0;
    std::string state;
};

constexpr double QuietMs = static_cast<double>(ScanQuiet.count());

// Until the scan ends, or with untilFound until the first instrument is listed (then stopped).
ScanRun Scan(const std::string& path, const std::vector<int>& speeds, bool untilFound = false) {
    TInstrument instrument;
    test::FakeControls controls;
    auto paced = std::make_unique<PacedWrites>(MakePlatformSerialDevice(), 0);
    const PacedWrites& pacing = *paced;
    Configurator app(instrument, controls, controls, std::move(paced));
    controls.setItems("DevSpd", {"2400", "4800", "9600", "19200", "38400", "57600", "115200"});
    std::vector<std::string> addresses;
    for (int a = 1; a <= 255; ++a) addresses.push_back(std::to_string(a));
    controls.setItems("DevAdr", addresses);
    app.Start({{path, "bench"}});
    for (int index : ScanSpeedOrder) controls.setChecked(ScanSpeedBox(index), false);
    for (int index : speeds) controls.setChecked(ScanSpeedBox(index), true);
    controls.setText("ScanFrom", "1");
    controls.setText("ScanTo", "255");
    if (!app.OpenScan()) throw std::runtime_error("the scan dialog would not open");

    ScanRun run;
    const auto start = std::chrono::steady_clock::now();
    app.StartScan(test::ScanPlanOf(controls));
    while (controls.timerActive("ScanTimer")) {
        // The request's wire time is the pacing's, not the window's: a serial port's write hands
        // the bytes to the driver and returns, and they go out while the receive waits.
        const double pacedBefore = pacing.PacedMs();
        const auto step = std::chrono::steady_clock::now();
        app.ScanStep();
        run.stepsMs.push_back(MillisecondsSince(step) - (pacing.PacedMs() - pacedBefore));
        if (untilFound && !Inside(app).scan.FoundList().empty()) break;
    }
    run.totalMs = MillisecondsSince(start);
    run.requests = Inside(app).scan.Asked();
    run.state = controls.text("ScanState");
    if (!Inside(app).scan.FoundList().empty()) run.state = controls.items["ScanFound"].front();
    app.StopScan();
    return run;
}

Row StepRow(const char* what, const ScanRun& run) {
    const Summary s = Summarise(run.stepsMs);
    Row row;
    row.comparison = std::string("longest scan step (window held), ") + what;
    row.measured = FormatMs(s.max);
    row.reference = FormatMs(StepLimitMs) + " limit";
    row.ratio = s.max / StepLimitMs;
    row.target = "<= 1.00";
    row.met = row.ratio <= 1.0;
    row.note = std::to_string(s.count) + " steps, median " + FormatMs(s.median) + ", p99 " + FormatMs(s.p99);
    return row;
}

// A full scan of one speed where nothing answers: a pseudo-terminal whose other side stays silent.
std::vector<Row> SilentScan(int speedIndex) {
    std::string name;
    const int master = OpenSilentPty(name);
    const ScanRun run = Scan(name, {speedIndex});
    close(master);

    const double perStep = RequestWireMs(speedIndex) + ShortTotalMs;
    const double reference = 255 * perStep + QuietMs;
    const std::string speed = std::to_string(SpeedTable[static_cast<std::size_t>(speedIndex)]);
    Row row;
    row.comparison = "scan of 255 addresses at " + speed + ", nothing answers";
    row.measured = FormatMs(run.totalMs);
    row.reference = "255 x " + FormatMs(perStep) + " + " + FormatMs(QuietMs) + " quiet";
    row.ratio = run.totalMs / reference;
    row.target = "<= 1.10";
    row.met = row.ratio <= 1.10 && run.requests == 255;
    row.note = std::to_string(run.requests) + " requests in " + std::to_string(run.stepsMs.size()) +
               " steps; " + run.state;
    return {row, StepRow((speed + " silent").c_str(), run)};
}

// The instrument at 200, 9600 bit/s; every speed ticked, so 19200 is tried in full first.
std::vector<Row> FindAt200() {
    sim::Simulator simulator(200, sim::DefaultVersion, Index9600);
    sim::Faults faults;
    faults.pace = true;
    simulator.SetFaults(faults);
    sim::SimulatorServer server(simulator);
    sim::ServeOptions options;
    options.baud = 9600;
    options.matchSpeed = true;
    if (!server.Start(options)) throw std::runtime_error("simulator: " + server.Error());
    std::vector<int> all(ScanSpeedOrder.begin(), ScanSpeedOrder.end());
    const ScanRun run = Scan(server.Path(), all, true);
    server.Stop();

    const double wire9600 = RequestWireMs(Index9600);
    const double answer9600 = static_cast<double>(sim::WireTimeNs(9, 9600)) / 1e6;
    const double reference = 255 * (RequestWireMs(Index19200) + ShortTotalMs) + QuietMs +
                             199 * (wire9600 + ShortTotalMs) + wire9600 + answer9600;
    Row row;
    row.comparison = "listing address 200 at 9600, all speeds (19200 first)";
    row.measured = FormatMs(run.totalMs);
    row.reference = FormatMs(reference) + " by the time-outs";
    row.ratio = run.totalMs / reference;
    row.target = "<= 1.10";
    row.met = row.ratio <= 1.10 && run.state == "Адрес 200, 9600 бит/с, v.00.03.0191";
    row.note = std::to_string(run.requests) + " requests in " + std::to_string(run.stepsMs.size()) +
               " steps; " + run.state;
    return {row, StepRow("finding 200 at 9600", run)};
}

}  // namespace

std::vector<Row> ScanBench(bool quick) {
    std::vector<Row> rows;
    std::vector<int> speeds{Index19200};
    if (!quick) speeds.push_back(Index2400);  // the slowest: the longest wire time per request
    for (int speed : speeds)
        for (Row& row : SilentScan(speed)) rows.push_back(std::move(row));
    for (Row& row : FindAt200()) rows.push_back(std::move(row));
    return rows;
}

}  // namespace vok::bench
