// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// How long one two-register read takes on a pseudo-terminal: against a peer that answers at once,
// and against the simulated instrument with and without the wire time of 19200 bit/s. A receive
// that waited for the interval after a complete answer would take 100 ms or more every time; the
// medians are printed for the record.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "modbus/simulator_line.h"
#include "support/master_rig.h"

namespace vok {
namespace {

using test::Bytes;
using test::Clock;
using test::MasterRig;
using test::MsBetween;
using test::ScriptedPeer;
using test::SimulatorLine;
using test::WithCrc;

struct Figures {
    double median;
    double p95;
    double max;
};

// Times of `reads` reads of two registers, each asserted to succeed.
Figures Measure(ModbusMaster& master, uint16_t start, int reads) {
    std::vector<double> times;
    for (int i = 0; i < reads; ++i) {
        const Clock::time_point begin = Clock::now();
        EXPECT_EQ(master.ReadRegisters(1, start, 2, 3), E_noer) << i;
        times.push_back(MsBetween(begin, Clock::now()));
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times[times.size() * 95 / 100], times.back()};
}

TEST(RoundTrip, TwoRegisterReadAgainstAPromptPeer) {
    constexpr int Reads = 200;
    MasterRig rig;
    rig.trafficLog = false;
    ASSERT_TRUE(rig.open());
    const Bytes answer = WithCrc({0x01, 0x03, 0x04, 0x00, 0x00, 0x3E, 0x80});
    ScriptedPeer peer(rig.pty, std::vector<ScriptedPeer::Step>(Reads, {8, answer}));
    const Figures f = Measure(rig.master, RegMeasured, Reads);
    peer.join();
    std::printf("round trip against a prompt peer: median %.3f ms (95%% %.3f, max %.3f)\n", f.median, f.p95,
                f.max);
    RecordProperty("median_us", static_cast<int>(f.median * 1000));
    EXPECT_LT(f.median, 100.0);
}

TEST(RoundTrip, TwoRegisterReadAgainstTheSimulator) {
    SimulatorLine line;
    ASSERT_TRUE(line.open()) << line.server.Error();
    const Figures plain = Measure(line.master, RegVersion, 100);
    EXPECT_EQ(line.master.ReceiveBuffer()[2], 4);

    sim::Faults faults;
    faults.pace = true;
    line.simulator.SetFaults(faults);
    const Figures paced = Measure(line.master, RegVersion, 30);
    std::printf(
        "round trip against the simulator: median %.3f ms (95%% %.3f, max %.3f); "
        "paced at 19200 bit/s: median %.3f ms (95%% %.3f, max %.3f)\n",
        plain.median, plain.p95, plain.max, paced.median, paced.p95, paced.max);
    RecordProperty("simulator_median_us", static_cast<int>(plain.median * 1000));
    RecordProperty("simulator_paced_median_us", static_cast<int>(paced.median * 1000));
    // The nine answer bytes alone take 9 * 11 / 19200 s, about 5.2 ms, on the wire.
    EXPECT_GT(paced.median, 5.0);
    EXPECT_LT(paced.median, 100.0);
    EXPECT_LT(plain.median, 100.0);
}

}  // namespace
}  // namespace vok
#endif  // _WIN32
