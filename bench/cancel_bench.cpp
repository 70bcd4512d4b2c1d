// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The operator's cancel during a block read, at 2400 and 19200 bit/s: the configurator (in place,
// and in the real window through the cancel probe) on the real serial code, the simulator pacing every byte
// on a pseudo-terminal with a 60 ms turnaround, and the cancel raised from a thread of its own (as the
// window's Esc is) once the read sleeps waiting for a block's answer. Two times from the cancel: to the
// operation over (the window idle, its report line written), and to the next request on the wire of a read
// started at once, which must first wait out the cancelled block's answer and the frame silence after it. The
// first is held to 100 ms; the second is shown beside what is left of the answer on the wire at the cancel.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/configurator.h"
#include "app/recording_device.h"
#include "benches.h"
#include "probe_process.h"
#include "simulator.h"
#include "simulator_server.h"
#include "support/fake_controls.h"
#include "support/inside.h"
#include "support/thread_waits.h"

namespace vok::bench {
namespace {

constexpr uint32_t TurnaroundMs = 60;
constexpr std::size_t BlockAnswer = 133;  // bytes of one block's answer

struct Sample {
    double idleMs;  // cancel to the operation over
    double nextMs;  // cancel to the next request sent
};

std::vector<Sample> Measure(int speedIndex, int rounds) {
    const uint32_t baud = SpeedTable[static_cast<std::size_t>(speedIndex)];
    sim::Simulator simulator(1, sim::DefaultVersion, static_cast<uint8_t>(speedIndex));
    sim::SimulatorServer server(simulator);
    sim::ServeOptions options;
    options.baud = baud;
    if (!server.Start(options)) throw std::runtime_error("simulator: " + server.Error());

    TInstrument instrument;
    test::FakeControls controls;
    auto record = std::make_shared<test::RecordingDevice::Record>();
    Configurator app(instrument, controls, controls,
                     std::make_unique<test::RecordingDevice>(MakePlatformSerialDevice(), record));
    controls.setItems("DevSpd", {"2400", "4800", "9600", "19200", "38400", "57600", "115200"});
    app.Start({{server.Path(), "линия"}});
    app.ChooseSpeed(speedIndex);
    app.ToggleConnection();
    if (!vok::test::Inside(app).session.shown.HasState(stConfigRead))
        throw std::runtime_error("no connection to the simulator");
    sim::Faults faults;
    faults.pace = true;
    faults.turnaroundMs = TurnaroundMs;
    simulator.SetFaults(faults);

    std::vector<Sample> samples;
    for (int round = 0; round < rounds; ++round) {
        // Cancelled while block 2 or 3 waits, at a varying moment of its answer.
        const std::size_t first = record->frames.size();
        const std::size_t at = first + 2 + static_cast<std::size_t>(round % 2);
        std::atomic<bool> armed{false};
        std::chrono::steady_clock::time_point cancelledAt{};
        std::chrono::steady_clock::time_point sentAt{};
        std::atomic<bool> waitingForNext{false};
        record->beforeWrite = [&](std::size_t index, const std::vector<uint8_t>&) {
            if (index == at) armed = true;
            if (waitingForNext.exchange(false)) sentAt = std::chrono::steady_clock::now();
        };
        const auto delay = std::chrono::microseconds(1000 * (round % 5) * (TurnaroundMs / 4));
        double idleMs = 0;
        {
            test::WhenWaiting canceller(
                test::ThreadId(), [&] { return armed.load(); },
                [&] {
                    std::this_thread::sleep_for(delay);
                    cancelledAt = std::chrono::steady_clock::now();
                    app.CancelExchange();
                });
            app.ReadConfiguration();
            app.OperationEnded();
            idleMs = MillisecondsSince(cancelledAt);
        }
        waitingForNext = true;
        app.ReadConfiguration();
        app.OperationEnded();
        record->beforeWrite = {};
        if (!vok::test::Inside(app).session.shown.HasState(stConfigRead))
            throw std::runtime_error("the read after a cancel failed: " +
                                     (controls.log.empty() ? std::string() : controls.log.back()));
        samples.push_back({idleMs, std::chrono::duration<double, std::milli>(sentAt - cancelledAt).count()});
    }
    app.ToggleConnection();
    server.Stop();
    return samples;
}

void AddRows(std::vector<Row>& rows, const char* where, uint32_t baud, const std::vector<Sample>& samples) {
    std::vector<double> idle, next;
    for (const Sample& s : samples) {
        idle.push_back(s.idleMs);
        next.push_back(s.nextMs);
    }
    const Summary i = Summarise(idle);
    const Summary n = Summarise(next);
    const std::string speed = std::to_string(baud) + " bit/s (" + where + ")";
    rows.push_back(AtMostRow("Esc to idle, block read, " + speed, FormatMs(i.median), "100 ms",
                             i.median / 100.0, 1.0, "<= 1.00"));
    rows.back().note = "max " + FormatMs(i.max) + ", n=" + std::to_string(i.count);
    // The answer still on the wire at the cancel bounds the wait: turnaround, the whole
    // answer's wire time and the frame silence after it.
    const double bound =
        TurnaroundMs +
        std::chrono::duration<double, std::milli>(WireTime(BlockAnswer, baud) + FrameGap(baud)).count();
    rows.push_back(AtMostRow("Esc to next exchange, " + speed, FormatMs(n.median), FormatMs(bound),
                             n.median / bound, 1.2, "<= 1.20"));
    rows.back().note = "max " + FormatMs(n.max) + " (the late answer waited out)";
}

// The probe's rounds at baud: "cancel <baud> <idle ms> <next ms>".
std::vector<Sample> WindowSamples(const std::string& out, uint32_t baud) {
    std::vector<Sample> samples;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        unsigned at = 0;
        Sample s{};
        if (std::sscanf(line.c_str(), "cancel %u %lf %lf", &at, &s.idleMs, &s.nextMs) == 3 && at == baud)
            samples.push_back(s);
    }
    return samples;
}

}  // namespace

std::vector<Row> CancelBench(const std::string& probe, int rounds) {
    std::vector<Row> rows;
    const std::string windowOut =
        probe.empty() ? std::string()
                      : RunOffscreenProbe(probe, {std::to_string(rounds)}, "the cancel probe");
    for (const int speedIndex : {0, 3}) {
        const uint32_t baud = SpeedTable[static_cast<std::size_t>(speedIndex)];
        AddRows(rows, "core", baud, Measure(speedIndex, rounds));
        if (!probe.empty()) AddRows(rows, "window", baud, WindowSamples(windowOut, baud));
    }
    return rows;
}

}  // namespace vok::bench
