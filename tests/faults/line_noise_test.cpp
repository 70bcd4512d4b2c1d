// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Noise on the line in bursts: damaged CRCs, garbage bytes before the answers, answers cut short
// and exception replies. Every damaged exchange fails on its own, the first clean one after a
// burst gets its answer again, and nothing the line sends changes ED but a complete, successful
// configuration read.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "fault_line.h"
#include "support/inside.h"

using vok::test::Inside;

namespace vok::test {
namespace {

struct Noise {
    const char* name;
    std::function<void(sim::Faults&)> apply;
};

const std::vector<Noise>& Noises() {
    static const std::vector<Noise> noises{
        {"damaged CRC", [](sim::Faults& f) { f.badCrc = true; }},
        {"garbage before the answer", [](sim::Faults& f) { f.garbage = 7; }},
        {"answer cut short", [](sim::Faults& f) { f.truncate = true; }},
        {"exception reply",
         [](sim::Faults& f) {
             f.exceptions[0x0048] = 4;
             f.exceptions[0x0029] = 4;
             f.exceptions[0x0031] = 4;
         }},
    };
    return noises;
}

class LineNoise : public FaultLine {};

TEST_F(LineNoise, LinkTestCountsOnlyTheCleanExchangesOfABurstyLine) {
    app->HotKey(14);
    app->ToggleLinkTest();
    ASSERT_TRUE(Inside(*app).session.shown.HasState(stLinkTest));
    int clean = 0;
    int sent = 0;
    auto step = [&](bool expectOk) {
        const int ok = Inside(*app).linkTest.TestOk;
        const Cost cost = Measure([&] { app->LinkTestStep(); });
        ++sent;
        EXPECT_EQ(Inside(*app).linkTest.TestOk, ok + (expectOk ? 1 : 0)) << "exchange " << sent;
        EXPECT_LT(cost.cpuMs, IdleCpuLimitMs);
        clean += expectOk ? 1 : 0;
    };
    for (int i = 0; i < 3; ++i) step(true);
    for (const Noise& noise : Noises()) {
        SCOPED_TRACE(noise.name);
        for (int i = 0; i < 4; ++i) PlanFaults(i, noise.apply);
        for (int i = 0; i < 4; ++i) step(false);
        // The next exchange after the burst is answered again (leftover noise was discarded).
        step(true);
        step(true);
    }
    EXPECT_EQ(Inside(*app).linkTest.TestSent, sent);
    EXPECT_EQ(Inside(*app).linkTest.TestOk, clean);
    char panel[32];
    std::snprintf(panel, sizeof panel, "%06d  %06d", sent, clean);
    EXPECT_EQ(controls.status(3), panel);
    app->ToggleLinkTest();
    ExpectFreeLook();
}

TEST_F(LineNoise, NothingButACompleteReadChangesTheEditedImage) {
    Connect();
    const sim::Memory pattern = Pattern(simulator.GetMemory(), 0x33);
    simulator.SetMemory(pattern);
    const Image edited = instrument.ED;

    for (const Noise& noise : Noises()) {
        for (int block : {0, 3, 7}) {
            SCOPED_TRACE(std::string(noise.name) + ", block " + std::to_string(block));
            const Image stored = instrument.EE;
            PlanFaults(block, noise.apply);
            app->ReadConfiguration();
            EXPECT_EQ(instrument.ED, edited);
            EXPECT_EQ(LastReport(), "Прибор не подключен");
            EXPECT_FALSE(Inside(*app).session.shown.HasState(stConfigRead));
            EXPECT_EQ(controls.position("ReadM"), 100 * block / 8);
            // EE has the blocks before the damaged one from the instrument, the rest as it was.
            const std::size_t good = 128 * static_cast<std::size_t>(block);
            EXPECT_TRUE(SameBytes(instrument.EE, pattern, 0, good));
            for (std::size_t i = good; i < stored.size(); ++i) ASSERT_EQ(instrument.EE[i], stored[i]) << i;
            // The connection stands and the next exchange is clean again.
            EXPECT_TRUE(Inside(*app).session.shown.HasState(stConnected));
        }
    }

    // Measurement polls and link checks never touch the images at all, damaged or not.
    for (const Noise& noise : Noises()) {
        SCOPED_TRACE(noise.name);
        app->StartMeasurement();  // a clean read, then measuring
        ASSERT_TRUE(Inside(*app).session.shown.HasState(stMeasuring));
        const Image read = instrument.ED;
        ASSERT_TRUE(SameBytes(read, pattern, 0, read.size()));
        PlanFaults(0, noise.apply);
        app->PollMeasurement();
        EXPECT_EQ(controls.status(4), "Останов измерения");
        ExpectFreeLook();
        EXPECT_EQ(instrument.ED, read);
        Connect();
    }

    // And a complete read takes the instrument's memory whole.
    app->ReadConfiguration();
    EXPECT_EQ(LastReport(), "Чтение конфигурации завершено");
    EXPECT_TRUE(SameBytes(instrument.ED, pattern, 0, pattern.size()));
    EXPECT_EQ(instrument.ED, instrument.EE);
}

}  // namespace
}  // namespace vok::test
