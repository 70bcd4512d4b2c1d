// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The adapter disappearing: the simulator stops, which closes the pseudo-terminal's master side,
// and the port sees a hang-up. Whenever it happens (between exchanges or in the middle of an
// answer on the paced line) the call ends at once without spinning, "Связь с прибором потеряна"
// comes before the operation's own failure report, the connection ends as a release ends it (so
// one press of "Подключить" connects anew), and the images keep what they had.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "fault_line.h"
#include "support/inside.h"

using vok::test::Inside;

namespace vok::test {
namespace {

class AdapterLoss : public FaultLine {};

TEST_F(AdapterLoss, InTheMiddleOfAConfigurationRead) {
    Connect();
    const Image edited = instrument.ED;
    const Image stored = instrument.EE;
    const sim::Memory changed = Pattern(simulator.GetMemory(), 0x5A);
    simulator.SetMemory(changed);
    SetBaseFaults([](sim::Faults& f) { f.pace = true; });

    PullPlugAtAnswer(3);  // blocks 0..2 come whole, block 3's answer is cut on the wire
    const Cost cost = Measure([&] { app->ReadConfiguration(); });
    saboteur.join();

    // The saboteur wakes within a byte's time; on a very slow machine block 3 may still get through.
    const int position = controls.position("ReadM");
    ASSERT_TRUE(position == 37 || position == 50) << position;
    const std::size_t newBytes = position == 37 ? 384 : 512;
    EXPECT_TRUE(SameBytes(instrument.EE, changed, 0, newBytes));
    EXPECT_TRUE(SameBytes(instrument.EE, simulator.GetMemory(), 0, newBytes));
    for (std::size_t i = newBytes; i < stored.size(); ++i) ASSERT_EQ(instrument.EE[i], stored[i]) << i;
    EXPECT_EQ(instrument.ED, edited);
    const auto reports = Reports();
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports[reports.size() - 2], "Связь с прибором потеряна") << Log();
    EXPECT_EQ(reports.back(), "Прибор не подключен");
    EXPECT_FALSE(Inside(*app).session.shown.HasState(stConfigRead));
    EXPECT_LT(cost.cpuMs, IdleCpuLimitMs);
    EXPECT_LT(cost.wallMs, 3000.0) << "a hang-up ends the receive at once";
    // The connection has ended: the port is closed and the controls have their free look.
    ExpectFreeLook();
    EXPECT_EQ(instrument.GetPort(), 0);
    EXPECT_FALSE(Inside(*app).port.IsOpen());

    // Reading again fails at once, still without spinning, and reports no second loss.
    const Cost again = Measure([&] { app->ReadConfiguration(); });
    EXPECT_EQ(LastReport(), "Прибор не подключен");
    EXPECT_EQ(Reports().size(), reports.size() + 2);
    EXPECT_EQ(instrument.ED, edited);
    EXPECT_LT(again.cpuMs, IdleCpuLimitMs);
    EXPECT_LT(again.wallMs, 1000.0);

    // "Подключить" tries the port anew; the device itself is gone: a beep, why, still free.
    const int beeps = controls.beeps;
    app->ToggleConnection();
    EXPECT_EQ(controls.beeps, beeps + 1);
    EXPECT_NE(LastReport().find("Com1"), std::string::npos) << LastReport();
    ExpectFreeLook();
    EXPECT_EQ(instrument.ED, edited);
}

// The adapter comes back under the same name (a USB adapter plugged in again; here a new
// simulator behind the same link): the first press of "Подключить" connects, and only the read
// of that connection replaces ED.
TEST_F(AdapterLoss, OnePressReconnectsOnceTheAdapterIsBack) {
    char folder[] = "/tmp/vok8150-loss-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string link = std::string(folder) + "/line";
    sim::Simulator instrumentBack;
    sim::SimulatorServer line(instrumentBack);
    sim::ServeOptions options;
    options.link = link;
    ASSERT_TRUE(line.Start(options)) << line.Error();
    app->Start({{link, "адаптер"}});
    Connect();
    const sim::Memory before = instrumentBack.GetMemory();
    EXPECT_TRUE(SameBytes(instrument.ED, before, 0, 64));
    const Image edited = instrument.ED;

    line.Stop();
    app->WriteEdited();
    const auto reports = Reports();
    // The loss, the failure, then where the edits were kept.
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports[reports.size() - 3], "Связь с прибором потеряна") << Log();
    EXPECT_EQ(reports[reports.size() - 2], "Ошибка записи конфигурации!") << Log();
    EXPECT_NE(reports.back().find("«Файл» → «Открыть…»"), std::string::npos) << Log();
    ExpectFreeLook();
    EXPECT_EQ(instrument.ED, edited);

    // Back, with another configuration: one press connects and reads it.
    instrumentBack.SetMemory(Pattern(before, 0x33));
    ASSERT_TRUE(line.Start(options)) << line.Error();
    app->ToggleConnection();
    EXPECT_TRUE(Inside(*app).session.shown.HasState(stConnected)) << Log();
    EXPECT_EQ(LastReport(), "Чтение конфигурации завершено");
    EXPECT_TRUE(SameBytes(instrument.ED, instrumentBack.GetMemory(), 0, 1024));
    Inside(*app).connection.Disconnect();
    line.Stop();
    ::rmdir(folder);
}

// During measurement, between two polls or in the middle of a paced answer.
class AdapterLossMeasuring : public FaultLine, public ::testing::WithParamInterface<bool> {};

TEST_P(AdapterLossMeasuring, EndsMeasurementAndTheConnection) {
    const bool midAnswer = GetParam();
    Connect();
    app->StartMeasurement();
    ASSERT_TRUE(controls.timerActive("TimReadMGR"));
    app->PollMeasurement();
    ASSERT_TRUE(Inside(*app).session.shown.HasState(stMeasuring)) << Log();
    ASSERT_NE(controls.text("Display"), "0");
    const Image edited = instrument.ED;
    const Image stored = instrument.EE;

    if (midAnswer) {
        SetBaseFaults([](sim::Faults& f) { f.pace = true; });
        PullPlugAtAnswer(0);
    } else {
        server.Stop();
    }
    const Cost cost = Measure([&] { app->PollMeasurement(); });
    if (saboteur.joinable()) saboteur.join();

    EXPECT_EQ(controls.status(4), "Останов измерения");
    EXPECT_EQ(controls.text("Display"), "    0.0");
    EXPECT_EQ(controls.position("MeasureLine"), 0);
    EXPECT_FALSE(controls.timerActive("TimReadMGR"));
    ExpectFreeLook();
    EXPECT_EQ(instrument.GetPort(), 0);
    EXPECT_EQ(instrument.ED, edited);
    EXPECT_EQ(instrument.EE, stored);
    EXPECT_LT(cost.cpuMs, IdleCpuLimitMs);
    EXPECT_LT(cost.wallMs, 3000.0) << "a hang-up ends the receive at once";
    EXPECT_EQ(LastReport(), "Связь с прибором потеряна");

    // "Пуск" again with nothing there: the read fails, the first poll ends the mode, all at once.
    const Cost restart = Measure([&] {
        app->StartMeasurement();
        app->PollMeasurement();
    });
    EXPECT_EQ(controls.status(4), "Останов измерения");
    EXPECT_FALSE(controls.timerActive("TimReadMGR"));
    ExpectFreeLook();
    EXPECT_EQ(instrument.ED, edited);
    EXPECT_LT(restart.cpuMs, IdleCpuLimitMs);
}

INSTANTIATE_TEST_SUITE_P(Faults, AdapterLossMeasuring, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return p.param ? "MidAnswer" : "BetweenPolls";
                         });

TEST_F(AdapterLoss, DuringTheLinkTest) {
    app->HotKey(14);  // TstCom shown
    app->ToggleLinkTest();
    ASSERT_TRUE(Inside(*app).session.shown.HasState(stLinkTest));
    for (int i = 0; i < 3; ++i) app->LinkTestStep();
    ASSERT_EQ(Inside(*app).linkTest.TestOk, 3);

    server.Stop();
    const Cost cost = Measure([&] { app->LinkTestStep(); });
    EXPECT_EQ(Inside(*app).linkTest.TestSent, 4);
    EXPECT_EQ(Inside(*app).linkTest.TestOk, 3);
    EXPECT_EQ(controls.status(3), "000004  000003") << "the counters stay to be read";
    EXPECT_LT(cost.cpuMs, IdleCpuLimitMs);
    EXPECT_LT(cost.wallMs, 95.0 + 2000.0);

    // The test has ended with the line: no timer, no flag, and the connect button usable.
    EXPECT_EQ(LastReport(), "Связь с прибором потеряна");
    EXPECT_FALSE(Inside(*app).session.shown.HasState(stLinkTest));
    EXPECT_FALSE(controls.timerActive("TimerTestConnect"));
    EXPECT_TRUE(controls.enabled("ConnectCom"));
    ExpectFreeLook();
}

}  // namespace
}  // namespace vok::test
