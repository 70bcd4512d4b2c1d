// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Measurement mode against the simulated instrument: start, the polls and their display, stop,
// and the ways the mode ends.
#include "app/sim_fixture.h"
#include "params/instrument.h"
#include "support/inside.h"

using vok::test::Inside;

namespace vok {
namespace {

using test::Hex;

// Drives the measurement mode of a Configurator wired to a simulated instrument and checks what
// the operator would see: the display text, the bar, the status panel and the timer. The tests
// call PollMeasurement by hand in place of the timer, so TimReadMGR is checked only for being
// active and for its interval. A usual test connects, starts the mode, sets a value or a fault in
// the simulator, polls once and looks at the controls. The order matters: a fault set before the
// start would also hit the configuration read that the start makes. ExpectIdle is the common check
// for the ways the mode can end.
class MeasurementTest : public test::SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        // The factory configuration: input type 22, 0.0..320.0 Ω in input units.
        sim::Memory memory = sim::WithFirmwareVersion(FactoryImage32, simulator.Version());
        // Done before a test connects, so the configuration read at start brings in this range.
        // The expected bar positions rest on it: 160.0 in 0.0..320.0 is 50 percent.
        simulator.SetMemory(memory);
    }
    // The idle text "    0.0" differs from the "0" that a start writes, so this check also tells
    // an ended mode from one just started and not yet polled.
    void ExpectIdle() {
        EXPECT_FALSE(controls.timerActive("TimReadMGR"));
        EXPECT_FALSE(Inside(*app).session.shown.HasState(stMeasuring));
        EXPECT_EQ(controls.text("Display"), "    0.0");
        EXPECT_EQ(controls.position("MeasureLine"), 0);
    }
};

TEST_F(MeasurementTest, StartReadsTheConfigurationThenPolls) {
    Connect();
    // Frames sent while connecting are left out by counting from here. The start sends eight, with
    // indices from to from + 7, so the first poll is frame from + 8.
    const std::size_t from = FramesSent();
    app->StartMeasurement();
    EXPECT_EQ(FramesSent(), from + 8);  // the configuration read, no poll yet
    EXPECT_EQ(controls.timers.at("TimReadMGR"), 500);
    EXPECT_TRUE(Inside(*app).session.shown.HasState(stMeasuring));
    EXPECT_EQ(controls.text("Display"), "0");
    EXPECT_EQ(controls.position("MeasureLine"), 0);
    EXPECT_EQ(controls.status(4), "Старт измерения");

    // Values are in thousandths: 160000 is 0x00027100, the four data bytes of the answer, and is
    // shown as 160.0.
    simulator.SetMeasuredValue(160000);  // answer data 00 02 71 00
    app->PollMeasurement();
    // read 2 registers from 0x0031 at address 1
    EXPECT_EQ(Hex(Frame(from + 8), 0, 6), "01 03 00 31 00 02");
    EXPECT_EQ(controls.text("Display"), "160.0");
    EXPECT_EQ(controls.position("MeasureLine"), 50);
    EXPECT_TRUE(controls.timerActive("TimReadMGR"));
}

TEST_F(MeasurementTest, ValuesOverTheLine) {
    Connect();
    app->StartMeasurement();
    const struct {
        int32_t v;
        const char* display;
        int bar;
    } cases[] = {
        {160000, "160.0", 50}, {320000, "320.0", 100}, {8999, "8.999", 2},    {9000, "9.00", 2},
        {999000, " 999", 100}, {1500000, "1500", 100}, {9999000, "0.000", 0}, {-5000, "-5.000", 0},
    };
    // One running mode takes all the values, so an odd one must not end it. The bar is cut to
    // whole percent and held within 0..100: 8999 is 8.999 of 320, or 2.8 percent, giving 2, while
    // 999000 lies far above the range and gives 100. The decimals shown change between 8999 and
    // 9000.
    for (const auto& c : cases) {
        simulator.SetMeasuredValue(c.v);
        app->PollMeasurement();
        EXPECT_EQ(controls.text("Display"), c.display) << c.v;
        EXPECT_EQ(controls.position("MeasureLine"), c.bar) << c.v;
    }
    EXPECT_TRUE(Inside(*app).session.shown.HasState(stMeasuring));
    EXPECT_TRUE(Inside(*app).session.shown.HasState(stConnected));
}

TEST_F(MeasurementTest, EmptyRangeKeepsPolling) {
    // Equal limits give a range of zero width, so the bar has no span to be scaled by. The value
    // must still be displayed, with the bar at 0. The memory is replaced before connecting because
    // the start reads the limits from it.
    sim::Memory memory = sim::WithFirmwareVersion(FactoryImage32, simulator.Version());
    memory[6] = 1;            // the range set by hand...
    memory[36] = memory[32];  // ...with Dphi = Dplo
    memory[37] = memory[33];
    memory[38] = memory[34];
    memory[39] = memory[35];
    simulator.SetMemory(memory);
    Connect();
    app->StartMeasurement();
    simulator.SetMeasuredValue(50000);
    app->PollMeasurement();
    // The second poll shows that the first one left the mode running.
    app->PollMeasurement();
    EXPECT_EQ(controls.text("Display"), "50.00");
    EXPECT_EQ(controls.position("MeasureLine"), 0);
    EXPECT_TRUE(controls.timerActive("TimReadMGR"));
}

TEST_F(MeasurementTest, StopShowsTheIdleDisplay) {
    Connect();
    app->StartMeasurement();
    simulator.SetMeasuredValue(160000);
    app->PollMeasurement();
    app->StopMeasurement();
    ExpectIdle();
    EXPECT_EQ(controls.status(4), "Останов измерения");
    EXPECT_TRUE(Inside(*app).session.shown.HasState(stConnected));  // stopping does not disconnect
    // Stop while already stopped writes the same again.
    controls.setStatus(4, "");
    // The status was blanked first, so finding the text again proves that this second call wrote
    // it and that it isn't left over from the first stop.
    app->StopMeasurement();
    ExpectIdle();
    EXPECT_EQ(controls.status(4), "Останов измерения");
}

TEST_F(MeasurementTest, PollWithoutAnswerDisconnects) {
    Inside(*app).port.ShortTimeouts = true;  // keeps the nine-byte wait short; the outcome is the same
    Connect();
    app->StartMeasurement();
    // Set only after the start, so the configuration read succeeds and the poll is the first
    // request to go unanswered.
    ChangeFaults([](sim::Faults& f) { f.noAnswer = true; });
    const std::size_t logged = controls.log.size();
    app->PollMeasurement();
    ExpectIdle();
    EXPECT_EQ(controls.status(4), "Останов измерения");
    EXPECT_EQ(controls.text("ConnectCom"), "Подключить");
    EXPECT_FALSE(Inside(*app).session.shown.HasState(stConnected));
    EXPECT_FALSE(Inside(*app).port.IsOpen());
    EXPECT_EQ(controls.log.size(), logged);  // nothing in the log pane but the traffic log (off)
}

// An exception answer is a reply, yet it ends both the mode and the connection, just as silence
// does.
TEST_F(MeasurementTest, ExceptionToThePollDisconnects) {
    Connect();
    app->StartMeasurement();
    // The fault is tied to register 0x0031, the one the poll reads from.
    ChangeFaults([](sim::Faults& f) { f.exceptions[0x0031] = 4; });
    app->PollMeasurement();
    ExpectIdle();
    EXPECT_EQ(controls.status(4), "Останов измерения");
    EXPECT_FALSE(Inside(*app).session.shown.HasState(stConnected));
}

TEST_F(MeasurementTest, ReleasingTheConnectionEndsTheMode) {
    Connect();
    app->StartMeasurement();
    simulator.SetMeasuredValue(160000);
    app->PollMeasurement();
    // Disconnecting in the middle of the mode must leave the idle display too, but the status ends
    // with the disconnect message and not with the text of a stop.
    app->ToggleConnection();
    ExpectIdle();
    EXPECT_EQ(controls.status(4), "Прибор отключен Com1 свободен.");
}

TEST_F(MeasurementTest, StartWithoutInstrumentEndsAtTheFirstPoll) {
    // Nothing connected: the port is closed, so the read and the poll fail at once.
    const Image edited = instrument.ED;
    // The failed read doesn't keep the mode from starting: the timer runs and the status reports a
    // start. The edited image must stay as it was, and the first poll then ends the mode.
    app->StartMeasurement();
    EXPECT_TRUE(controls.timerActive("TimReadMGR"));
    EXPECT_EQ(controls.status(4), "Старт измерения");
    EXPECT_TRUE(Logged("Прибор не подключен"));
    EXPECT_EQ(instrument.ED, edited);
    app->PollMeasurement();
    ExpectIdle();
    EXPECT_EQ(controls.status(4), "Останов измерения");
}

TEST_F(MeasurementTest, StartAgainReadsAgainAndResetsTheDisplay) {
    Connect();
    app->StartMeasurement();
    simulator.SetMeasuredValue(160000);
    app->PollMeasurement();
    const std::size_t from = FramesSent();
    // No stop in between: a start during the mode repeats the eight-frame read and clears the
    // 160.0 and the half-full bar left by the poll.
    app->StartMeasurement();
    EXPECT_EQ(FramesSent(), from + 8);
    EXPECT_EQ(controls.text("Display"), "0");
    EXPECT_EQ(controls.position("MeasureLine"), 0);
    EXPECT_TRUE(controls.timerActive("TimReadMGR"));
}

}  // namespace
}  // namespace vok
