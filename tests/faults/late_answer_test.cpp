// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Answers that come after their time-out, and an instrument that answers only some requests:
// a late answer is discarded before the next request goes out, so the next request gets its own
// answer; the link test counts what was answered and nothing else.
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

class LateAnswers : public FaultLine {
protected:
    // The link test's opening: the port with the short time-outs (95 ms for 9 bytes).
    void StartLinkTest() {
        app->HotKey(14);
        app->ToggleLinkTest();
        ASSERT_TRUE(Inside(*app).session.shown.HasState(stLinkTest));
    }

    std::vector<uint8_t> Data(std::size_t count) const {
        const auto& r = Inside(*app).master.ReceiveBuffer();
        return {r.begin() + 3, r.begin() + 3 + static_cast<std::ptrdiff_t>(count)};
    }
};

TEST_F(LateAnswers, TheNextRequestGetsItsOwnAnswer) {
    StartLinkTest();
    simulator.SetMeasuredValue(123456);  // 00 01 e2 40
    const sim::Memory memory = simulator.GetMemory();

    struct Case {
        const char* name;
        std::function<uint8_t()> late;  // the request whose answer comes too late
        uint32_t lateMs;                // beyond its short time-out
        std::function<uint8_t()> next;
        std::vector<uint8_t> nextData;  // what the next request must see
    };
    const std::vector<Case> cases{
        {"version, then the measured value",
         [&] { return Inside(*app).master.ReadRegisters(1, RegVersion, 2, 3); },
         300,
         [&] { return Inside(*app).master.ReadRegisters(1, RegMeasured, 2, 3); },
         {0x00, 0x01, 0xE2, 0x40}},
        {"commit, then configuration block 0",
         [&] { return Inside(*app).master.WriteRegister(1, RegCommit, 1, 3); },
         300,
         [&] { return Inside(*app).master.ReadRegisters(1, RegConfigWindow, 0x0020, 0x83); },
         {memory[3], memory[2], memory[1], memory[0], memory[7], memory[6], memory[5], memory[4]}},
        {"configuration block 7, then the version",
         [&] { return Inside(*app).master.ReadRegisters(1, RegConfigWindow, 0xE020, 0x83); },
         1000,
         [&] { return Inside(*app).master.ReadRegisters(1, RegVersion, 2, 3); },
         {0x00, 0x03, 0x01, 0x5B}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlanFaults(0, [&](sim::Faults& f) { f.lateMs = c.lateMs; });
        EXPECT_EQ(c.late(), E_nrpl);
        // The late answer is in the port's input queue before the next request goes out.
        ASSERT_TRUE(WaitPendingInput(5000));
        EXPECT_EQ(c.next(), E_noer);
        EXPECT_EQ(Data(c.nextData.size()), c.nextData);
    }
    app->ToggleLinkTest();
    ExpectFreeLook();
}

TEST_F(LateAnswers, ALateAnswerDuringTheLinkTestCountsAsMissing) {
    StartLinkTest();
    PlanFaults(0, [](sim::Faults& f) { f.lateMs = 250; });
    app->LinkTestStep();
    ASSERT_TRUE(WaitPendingInput(5000));
    for (int i = 0; i < 5; ++i) app->LinkTestStep();
    EXPECT_EQ(Inside(*app).linkTest.TestSent, 6);
    EXPECT_EQ(Inside(*app).linkTest.TestOk, 5);
    // Every step after the late one took its own answer: the simulator's link-check counter,
    // which answers with the number of checks served, went on one by one.
    const auto& r = Inside(*app).master.ReceiveBuffer();
    EXPECT_EQ((r[3] << 24 | r[4] << 16 | r[5] << 8 | r[6]), 6);
    app->ToggleLinkTest();
}

// An instrument that answers only some requests during the link test.
struct Intermittent {
    uint32_t dropEvery;
    int steps;
    int answered;
};

class IntermittentLinkTest : public FaultLine, public ::testing::WithParamInterface<Intermittent> {};

TEST_P(IntermittentLinkTest, CountsTheAnsweredShare) {
    const Intermittent p = GetParam();
    SetBaseFaults([&](sim::Faults& f) { f.dropEvery = p.dropEvery; });
    app->HotKey(14);
    app->ToggleLinkTest();
    ASSERT_TRUE(Inside(*app).session.shown.HasState(stLinkTest));
    const Cost cost = Measure([&] {
        for (int i = 0; i < p.steps; ++i) app->LinkTestStep();
    });
    EXPECT_EQ(Inside(*app).linkTest.TestSent, p.steps);
    EXPECT_EQ(Inside(*app).linkTest.TestOk, p.answered);
    char panel[32];
    std::snprintf(panel, sizeof panel, "%06d  %06d", p.steps, p.answered);
    EXPECT_EQ(controls.status(3), panel);
    // A missing answer costs the short time-out, waited for without spinning.
    EXPECT_LT(cost.cpuMs, IdleCpuLimitMs);
    const int missing = p.steps - p.answered;
    EXPECT_GE(cost.wallMs, missing * 90.0);
    app->ToggleLinkTest();
    EXPECT_EQ(LastReport(), "Останов теста");
}

INSTANTIATE_TEST_SUITE_P(Faults, IntermittentLinkTest,
                         ::testing::Values(Intermittent{2, 20, 10}, Intermittent{3, 21, 14}),
                         [](const ::testing::TestParamInfo<Intermittent>& i) {
                             return "DropEvery" + std::to_string(i.param.dropEvery);
                         });

}  // namespace
}  // namespace vok::test
