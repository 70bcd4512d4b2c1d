// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The service link test against the simulated instrument: counters, looks, time-outs, stopping.
#include <chrono>

#include "app/sim_fixture.h"
#include "support/inside.h"

using vok::test::Inside;

namespace vok {
namespace {

using test::Hex;

// Calls LinkTestStep directly instead of waiting for TimerTestConnect, so a test decides how many
// exchanges take place and can compare the counters exactly. ToggleLinkTest both starts and stops
// the link test; the checks read the fake controls, the recorded port openings and the
// application's inner state.
class LinkTestTest : public test::SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        app->HotKey(14);  // TstCom shown
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) app->LinkTestStep();
    }
};

TEST_F(LinkTestTest, AnsweringInstrumentCountsEveryExchange) {
    app->ToggleLinkTest();
    EXPECT_TRUE(Inside(*app).session.shown.HasState(stLinkTest));
    EXPECT_EQ(controls.timers.at("TimerTestConnect"), 100);
    EXPECT_EQ(Reports().back(), "Старт теста");
    EXPECT_FALSE(controls.enabled("ConnectCom"));
    for (const char* c : {"SetCom", "DevSpd", "DevAdr"}) EXPECT_FALSE(controls.enabled(c)) << c;
    // TstCom stays enabled while its neighbours are locked, because the same button has to stop
    // the test.
    EXPECT_TRUE(controls.enabled("TstCom"));
    EXPECT_EQ(controls.text("StaticTextDevSpd"), "19200");
    EXPECT_EQ(controls.text("DevNum"), "1");
    EXPECT_EQ(instrument.Port, 1);
    // Only the test's own opening takes the short time-outs.
    ASSERT_EQ(record->openings.size(), 1u);
    EXPECT_EQ(record->openings[0].timeouts.readTotalConstant, TestTimeouts.readTotalConstant);
    EXPECT_EQ(record->openings[0].timeouts.readTotalMultiplier, TestTimeouts.readTotalMultiplier);
    // The flag is down again while the test still runs, so it served that one opening and a later
    // one gets the normal time-outs.
    EXPECT_FALSE(Inside(*app).port.ShortTimeouts);
    EXPECT_EQ(FramesSent(), 0u);  // the instrument is not identified

    Steps(5);
    EXPECT_EQ(Inside(*app).linkTest.TestSent, 5);
    EXPECT_EQ(Inside(*app).linkTest.TestOk, 5);
    // Sent comes first, then answered, each padded with zeros to six digits and parted by two
    // spaces.
    EXPECT_EQ(controls.status(3), "000005  000005");
    // read 2 registers from 0x0029 at address 1
    EXPECT_EQ(Hex(Frame(0)), "01 03 00 29 00 02 15 c3");

    app->ToggleLinkTest();
    EXPECT_EQ(controls.status(3), "");
    EXPECT_EQ(Reports().back(), "Останов теста");
    EXPECT_FALSE(Inside(*app).session.shown.HasState(stLinkTest));
    EXPECT_FALSE(controls.timerActive("TimerTestConnect"));
    EXPECT_TRUE(controls.enabled("ConnectCom"));
    for (const char* c : {"SetCom", "DevSpd", "DevAdr", "TstCom"}) EXPECT_TRUE(controls.enabled(c)) << c;
    EXPECT_FALSE(Inside(*app).port.IsOpen());
    EXPECT_EQ(instrument.Port, 0);
    // The counters keep their values until the next start.
    EXPECT_EQ(Inside(*app).linkTest.TestSent, 5);
}

TEST_F(LinkTestTest, DroppedAnswersCountOnlyAsSent) {
    ChangeFaults([](sim::Faults& f) { f.noAnswer = true; });
    app->ToggleLinkTest();
    // Four missing answers take about 0.4 s with the short time-outs and 23.6 s with the normal
    // ones. The 8 s bound below leaves room for a slow machine, yet two waits of 5.9 s would
    // already break it.
    const auto start = std::chrono::steady_clock::now();
    Steps(4);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(Inside(*app).linkTest.TestSent, 4);
    EXPECT_EQ(Inside(*app).linkTest.TestOk, 0);
    EXPECT_EQ(controls.status(3), "000004  000000");
    // 95 ms per missing answer with the short time-outs, far from the 5.9 s of the normal ones.
    EXPECT_LT(took, std::chrono::seconds(4 * 2));

    ChangeFaults([](sim::Faults& f) {
        f.noAnswer = false;
        f.dropEvery = 2;
    });
    // The counters carry on from the four lost exchanges: 4 + 6 = 10 sent, and with every second
    // answer dropped 0 + 3 = 3 good.
    Steps(6);
    EXPECT_EQ(Inside(*app).linkTest.TestSent, 10);
    EXPECT_EQ(Inside(*app).linkTest.TestOk, 3);
    EXPECT_EQ(controls.status(3), "000010  000003");
}

TEST_F(LinkTestTest, StartAndStopAtOnce) {
    app->ToggleLinkTest();
    app->ToggleLinkTest();
    EXPECT_EQ(controls.status(3), "");
    const std::vector<std::string> reports{"Старт теста", "Останов теста"};
    // The whole list is compared, so an extra report between start and stop would fail here as
    // well.
    EXPECT_EQ(Reports(), reports);
    EXPECT_EQ(FramesSent(), 0u);
}

TEST_F(LinkTestTest, ConnectionAfterTheTestUsesNormalTimeouts) {
    app->ToggleLinkTest();
    Steps(2);
    app->ToggleLinkTest();
    Connect();
    // Index 0 is the link test's opening and index 1 the one made by Connect.
    ASSERT_EQ(record->openings.size(), 2u);
    EXPECT_EQ(record->openings[1].timeouts.readTotalConstant, NormalTimeouts.readTotalConstant);
    EXPECT_EQ(record->openings[1].timeouts.readTotalMultiplier, NormalTimeouts.readTotalMultiplier);
    // The start counts afresh.
    app->ToggleConnection();
    app->ToggleLinkTest();
    // No step has run since this start, so the zeros come from the start itself and not from the
    // two exchanges counted earlier.
    EXPECT_EQ(Inside(*app).linkTest.TestSent, 0);
    EXPECT_EQ(Inside(*app).linkTest.TestOk, 0);
}

TEST_F(LinkTestTest, CountersGrowPastSixDigits) {
    app->ToggleLinkTest();
    // Set after the start, which zeroes both counters. Two answered steps then carry them to seven
    // digits, showing that six is a minimum width and nothing is cut off.
    Inside(*app).linkTest.TestSent = 999999;
    Inside(*app).linkTest.TestOk = 999998;
    Steps(2);
    EXPECT_EQ(controls.status(3), "1000001  1000000");
}

TEST_F(LinkTestTest, PortThatCannotOpenStillRuns) {
    // Must be set before the toggle, since the port is opened during the start. The refusal costs
    // a beep and a log line, but the test state is entered all the same.
    record->refuse = OpenFailure::Busy;
    app->ToggleLinkTest();
    EXPECT_EQ(controls.beeps, 1);
    EXPECT_TRUE(Inside(*app).session.shown.HasState(stLinkTest));
    EXPECT_EQ(instrument.Port, 0);
    EXPECT_TRUE(Logged("Порт Com1 (" + server.Path() + ") занят другой программой"));
    EXPECT_EQ(Reports().back(), "Старт теста");
    Steps(3);
    // A step without an open port still counts as sent, so the operator sees the second number
    // stand still.
    EXPECT_EQ(controls.status(3), "000003  000000");
    app->ToggleLinkTest();
    EXPECT_EQ(Reports().back(), "Останов теста");
}

TEST_F(LinkTestTest, DisconnectFromElsewhereLeavesCountersShown) {
    app->ToggleLinkTest();
    Steps(3);
    // Choosing the speed that is already selected is enough to disconnect. This way out clears the
    // state and the timer but, unlike a stop by ToggleLinkTest, neither empties the status panel
    // nor unlocks ConnectCom.
    app->ChooseSpeed(controls.index("DevSpd"));
    EXPECT_FALSE(Inside(*app).session.shown.HasState(stLinkTest));
    EXPECT_FALSE(controls.timerActive("TimerTestConnect"));
    EXPECT_EQ(controls.status(3), "000003  000003");
    EXPECT_FALSE(controls.enabled("ConnectCom"));
    // The next click starts a new test; the one after stops it and frees ConnectCom.
    app->ToggleLinkTest();
    EXPECT_TRUE(Inside(*app).session.shown.HasState(stLinkTest));
    app->ToggleLinkTest();
    EXPECT_TRUE(controls.enabled("ConnectCom"));
}

TEST_F(LinkTestTest, PortZeroDoesNothing) {
    Inside(*app).connection.SelectedPort = 0;
    app->ToggleLinkTest();
    EXPECT_FALSE(Inside(*app).session.shown.HasState(stLinkTest));
    EXPECT_TRUE(controls.log.empty());
    EXPECT_TRUE(record->openings.empty());
    // The flag must not stay raised when nothing was opened, or the next ordinary connection would
    // take the short time-outs.
    EXPECT_FALSE(Inside(*app).port.ShortTimeouts);
}

}  // namespace
}  // namespace vok
