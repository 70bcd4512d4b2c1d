// The adapter disappearing: the simulator stops, which closes the pseudo-terminal's master side,
// and the port sees a hang-up. Whenever it happens (between exchanges or in the middle of an
// answer on the paced line) the call ends at once without spinning, the failure is reported as
// the operation reports it, and the images keep what they had.
#include <gtest/gtest.h>

#include "fault_line.h"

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
    const Cost cost = Measure([&] { app->ReadClick(); });
    saboteur.join();

    // The saboteur wakes within a byte's time; on a very slow machine block 3 may still get through.
    const int position = controls.position("ReadM");
    ASSERT_TRUE(position == 37 || position == 50) << position;
    const std::size_t newBytes = position == 37 ? 384 : 512;
    EXPECT_TRUE(SameBytes(instrument.EE, changed, 0, newBytes));
    EXPECT_TRUE(SameBytes(instrument.EE, simulator.GetMemory(), 0, newBytes));
    for (std::size_t i = newBytes; i < stored.size(); ++i) ASSERT_EQ(instrument.EE[i], stored[i]) << i;
    EXPECT_EQ(instrument.ED, edited);
    EXPECT_EQ(LastReport(), "Прибор не подключен");
    EXPECT_FALSE(instrument.HasState(stConfigRead));
    EXPECT_LT(cost.cpuMs, IdleCpuLimitMs);
    EXPECT_LT(cost.wallMs, 3000.0) << "a hang-up ends the receive at once";
    // A failed read does not disconnect: the controls keep their connected look.
    EXPECT_TRUE(instrument.HasState(stConnected));
    EXPECT_EQ(controls.text("ConnectCom"), "Отключить");

    // Reading again fails at once on the dead line, still without spinning.
    const Cost again = Measure([&] { app->ReadClick(); });
    EXPECT_EQ(LastReport(), "Прибор не подключен");
    EXPECT_EQ(instrument.ED, edited);
    EXPECT_LT(again.cpuMs, IdleCpuLimitMs);
    EXPECT_LT(again.wallMs, 1000.0);

    // Releasing the button frees the port and the controls.
    app->ConnectComClick();
    EXPECT_EQ(LastReport(), "Прибор отключен Com1 свободен.");
    ExpectFreeLook();

    // The device itself is gone now: connecting again beeps, says why and stays free.
    const int beeps = controls.beeps;
    app->ConnectComClick();
    EXPECT_EQ(controls.beeps, beeps + 1);
    EXPECT_NE(LastReport().find("Com1"), std::string::npos) << LastReport();
    ExpectFreeLook();
    EXPECT_EQ(instrument.ED, edited);
}

// During measurement, between two polls or in the middle of a paced answer.
class AdapterLossMeasuring : public FaultLine, public ::testing::WithParamInterface<bool> {};

TEST_P(AdapterLossMeasuring, EndsMeasurementAndTheConnection) {
    const bool midAnswer = GetParam();
    Connect();
    app->StartClick();
    ASSERT_TRUE(controls.timerActive("TimReadMGR"));
    app->TimReadMGRTimer();
    ASSERT_TRUE(instrument.HasState(stMeasuring)) << Log();
    ASSERT_NE(controls.text("Display"), "0");
    const Image edited = instrument.ED;
    const Image stored = instrument.EE;

    if (midAnswer) {
        SetBaseFaults([](sim::Faults& f) { f.pace = true; });
        PullPlugAtAnswer(0);
    } else {
        server.Stop();
    }
    const Cost cost = Measure([&] { app->TimReadMGRTimer(); });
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

    // "Пуск" again with nothing there: the read fails, the first poll ends the mode, all at once.
    const Cost restart = Measure([&] {
        app->StartClick();
        app->TimReadMGRTimer();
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
    app->TstComClick();
    ASSERT_TRUE(instrument.HasState(stLinkTest));
    for (int i = 0; i < 3; ++i) app->TimerTestConnectTimer();
    ASSERT_EQ(app->linkTest.TestOk, 3);

    server.Stop();
    const Cost cost = Measure([&] {
        for (int i = 0; i < 10; ++i) app->TimerTestConnectTimer();
    });
    EXPECT_EQ(app->linkTest.TestSent, 13);
    EXPECT_EQ(app->linkTest.TestOk, 3);
    EXPECT_EQ(controls.status(3), "000013  000003");
    EXPECT_LT(cost.cpuMs, IdleCpuLimitMs);
    // Each step ends no later than the short time-outs would end it.
    EXPECT_LT(cost.wallMs, 10 * 95.0 + 2000.0);

    app->TstComClick();
    EXPECT_EQ(LastReport(), "Останов теста");
    EXPECT_EQ(controls.status(3), "");
    ExpectFreeLook();
}

}  // namespace
}  // namespace vok::test
