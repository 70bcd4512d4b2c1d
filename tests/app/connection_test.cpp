// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Connecting to the simulated instrument through the real serial code: the version check, the
// looks of the connection controls, releasing, refusals, no answer and failed openings.
#include <chrono>
#include <cstdio>

#include "app/sim_fixture.h"
#include "support/inside.h"
#include "support/skipping_clock.h"

using vok::test::Inside;

namespace vok {
namespace {

using test::Hex;

class ConnectionTest : public test::SimFixture {
protected:
    // The free look, and the port let go.
    void ExpectFreeLook() {
        SimRig::ExpectFreeLook();
        EXPECT_EQ(instrument.Port, 0);
        EXPECT_FALSE(Inside(*app).port.IsOpen());
    }
};

TEST_F(ConnectionTest, ConnectIdentifiesAndReadsTheConfiguration) {
    const Image simulated = simulator.GetMemory();
    app->ToggleConnection();

    ASSERT_GE(FramesSent(), 1u);
    // read 2 registers from 0x005e at address 1
    EXPECT_EQ(Hex(Frame(0)), "01 03 00 5e 00 02 a5 d9");
    ASSERT_EQ(record->openings.size(), 1u);
    EXPECT_EQ(record->openings[0].device, server.Path());
    EXPECT_EQ(record->openings[0].baud, 19200u);
    EXPECT_EQ(record->openings[0].timeouts.readTotalConstant, NormalTimeouts.readTotalConstant);
    EXPECT_EQ(record->openings[0].timeouts.readTotalMultiplier, NormalTimeouts.readTotalMultiplier);

    EXPECT_EQ(instrument.Version, sim::DefaultVersion);
    EXPECT_TRUE(instrument.IsLayout32());
    EXPECT_EQ(Inside(*app).session.shown.state, stConnected | stIdentified | stConfigRead);
    EXPECT_EQ(instrument.Port, 1);
    EXPECT_EQ(instrument.EE, simulated);
    EXPECT_EQ(instrument.ED, simulated);

    EXPECT_EQ(controls.text("ConnectCom"), "Отключить");
    EXPECT_TRUE(controls.down("ConnectCom"));
    for (const char* c : {"TstCom", "SetCom", "DevSpd", "DevAdr"}) EXPECT_FALSE(controls.enabled(c)) << c;
    EXPECT_TRUE(controls.visible("Panel_wMode"));
    EXPECT_EQ(controls.text("StaticTextDevSpd"), "19200");
    EXPECT_EQ(controls.text("DevNum"), "1");

    const std::vector<std::string> reports{"Поиск на Com1. Ждите!", "Прибор подключен Com1.",
                                           "Чтение конфигурации в компьютер!!!",
                                           "Чтение конфигурации завершено"};
    EXPECT_EQ(Reports(), reports);
    EXPECT_EQ(controls.status(4), "Чтение конфигурации завершено");
    // Each report line is drawn at once, before the exchange that follows it.
    EXPECT_GE(controls.repaints, 4);
}

TEST_F(ConnectionTest, PressingAgainReleasesThePortWithoutARead) {
    Connect();
    const Image edited = instrument.ED;
    const std::size_t frames = FramesSent();
    app->ToggleConnection();
    EXPECT_EQ(FramesSent(), frames);
    EXPECT_EQ(Reports().back(), "Прибор отключен Com1 свободен.");
    EXPECT_EQ(controls.status(4), "Прибор отключен Com1 свободен.");
    ExpectFreeLook();
    // The images and the version stay as they were.
    EXPECT_EQ(instrument.ED, edited);
    EXPECT_EQ(instrument.Version, sim::DefaultVersion);
}

TEST_F(ConnectionTest, OldFirmwareIsRefused) {
    // Registers 0x5e = 0x0051 and 0x5f = 0x0150: version 0x01500051, one below the minimum.
    simulator.SetVersion(0x01500051);
    app->ToggleConnection();
    EXPECT_TRUE(Logged("Версия прибора v.00.81.0180 устарела")) << Log();
    ASSERT_EQ(controls.messages.size(), 1u);
    EXPECT_EQ(controls.messages[0], "Программа не работает с приборами версии менее 1.80.0050");
    // The instrument answered: no advice to check the line after the refusal.
    EXPECT_EQ(Reports().back(), "Прибор на Com1 не обнаружен");
    EXPECT_EQ(FramesSent(), 1u);  // no configuration read
    EXPECT_EQ(instrument.Version, 0x01500051);
    EXPECT_FALSE(instrument.IsLayout32());
    EXPECT_EQ(instrument.ED[0], FactoryImage16[0]);
    ExpectFreeLook();
}

TEST_F(ConnectionTest, TheMinimumVersionIsAccepted) {
    simulator.SetVersion(MinVersion);  // data bytes 00 52 01 50
    Connect();
    EXPECT_EQ(instrument.Version, 0x01500052);
    EXPECT_TRUE(controls.messages.empty());
}

TEST_F(ConnectionTest, NegativeVersionIsRefused) {
    // The comparison is signed: 0x8000_0000 and up are below the minimum, not above it.
    simulator.SetVersion(static_cast<int32_t>(0x80010000u));
    app->ToggleConnection();
    EXPECT_EQ(controls.messages.size(), 1u);
    EXPECT_FALSE(Inside(*app).session.shown.HasState(stConnected));
}

// On the clock that skips the silence: the time-out comes at its own moment, in no time.
TEST_F(ConnectionTest, NoAnswerFindsNoInstrument) {
    test::SkippingClock clock;
    Inside(*app).port.Device().setClock(clock);
    ChangeFaults([](sim::Faults& f) { f.noAnswer = true; });
    const Image edited = instrument.ED;
    const auto start = clock.Now();
    app->ToggleConnection();
    const auto waited = clock.Now() - start;
    const std::vector<std::string> expected{
        "Поиск на Com1. Ждите!", "Прибор на Com1 не обнаружен",
        "Проверьте адрес, скорость, подключение линий A и B и питание прибора"};
    EXPECT_EQ(Reports(), expected);
    EXPECT_EQ(FramesSent(), 1u);
    EXPECT_TRUE(controls.messages.empty());
    EXPECT_EQ(instrument.ED, edited);
    ExpectFreeLook();
    // 5900 ms for the nine-byte answer, the whole of it; generous above on a loaded machine.
    EXPECT_GE(waited, std::chrono::milliseconds(5900));
    EXPECT_LT(waited, std::chrono::seconds(30));
    EXPECT_GT(clock.Skipped(), std::chrono::seconds(5)) << "waited in real time";
}

TEST_F(ConnectionTest, ExceptionToTheVersionReadCountsAsNoAnswer) {
    ChangeFaults([](sim::Faults& f) { f.exceptions[0x005E] = 2; });
    app->ToggleConnection();
    ASSERT_EQ(Reports().size(), 3u);
    EXPECT_EQ(Reports()[1], "Прибор на Com1 не обнаружен");
    EXPECT_EQ(Reports()[2], "Проверьте адрес, скорость, подключение линий A и B и питание прибора");
    EXPECT_EQ(FramesSent(), 1u);
    ExpectFreeLook();
}

TEST_F(ConnectionTest, FailedOpeningSaysWhy) {
    const std::string device = server.Path();
    const struct {
        OpenFailure failure;
        std::string line;
    } cases[] = {
        {OpenFailure::Missing, "Порт Com1 (" + device + ") не найден"},
        {OpenFailure::Busy, "Порт Com1 (" + device + ") занят другой программой"},
        {OpenFailure::NoPermission,
         "Нет доступа к порту Com1 (" + device +
             "): добавьте пользователя в группу dialout и войдите в систему заново"},
        {OpenFailure::NotSerial, "Порт Com1 (" + device + ") не является последовательным портом"},
        {OpenFailure::Other, "Порт Com1 (" + device + ") не открыт: refused by the test"},
    };
    for (const auto& c : cases) {
        record->refuse = c.failure;
        const int beeps = controls.beeps;
        controls.setDown("ConnectCom", true);  // as the click left it
        app->ToggleConnection();
        const std::vector<std::string> reports = Reports();
        ASSERT_GE(reports.size(), 2u);
        EXPECT_EQ(reports[reports.size() - 2], "Поиск на Com1. Ждите!");
        EXPECT_EQ(reports.back(), c.line);
        EXPECT_EQ(controls.beeps, beeps + 1);
        EXPECT_FALSE(controls.down("ConnectCom"));
        EXPECT_EQ(instrument.Port, 0);
    }
    EXPECT_EQ(FramesSent(), 0u);
}

TEST_F(ConnectionTest, RealDeviceFailuresAreNamed) {
    // A device that is not there, and the simulator's line held by another program.
    Inside(*app).portListing.ListPorts({{"/dev/vok-no-such-device", "нет"}, {server.Path(), "демо-прибор"}});
    app->ToggleConnection();
    EXPECT_EQ(Reports().back(), "Порт Com1 (/dev/vok-no-such-device) не найден");

    // A device that is no terminal: in Russian, not the C library's "Inappropriate ioctl".
    Inside(*app).portListing.ListPorts({{"/dev/null", "не порт"}, {server.Path(), "демо-прибор"}});
    app->ToggleConnection();
    EXPECT_EQ(Reports().back(), "Порт Com1 (/dev/null) не является последовательным портом");
    Inside(*app).portListing.ListPorts({{"/tmp", "папка"}, {server.Path(), "демо-прибор"}});
    app->ToggleConnection();
    EXPECT_EQ(Reports().back(), "Порт Com1 (/tmp) не является последовательным портом");

    std::unique_ptr<SerialDevice> other = MakePlatformSerialDevice();
    ASSERT_TRUE(other->open(server.Path(), 19200, NormalTimeouts));
    app->ChoosePort(1);
    app->ToggleConnection();
    EXPECT_EQ(Reports().back(), "Порт Com2 (" + server.Path() + ") занят другой программой");
    other->close();
    app->ToggleConnection();
    EXPECT_TRUE(Inside(*app).session.shown.HasState(stConnected)) << Log();
}

TEST_F(ConnectionTest, SpeedOrAddressChangeDisconnects) {
    Connect();
    app->ChooseSpeed(controls.index("DevSpd"));
    ExpectFreeLook();

    Connect();
    controls.setIndex("DevAdr", 254);
    app->ChooseAddress(static_cast<uint8_t>(controls.index("DevAdr") + 1));
    ExpectFreeLook();
    EXPECT_EQ(Inside(*app).session.Address(), 255);
    EXPECT_EQ(instrument.ED[9], 255);

    // Even with nothing connected the controls are set free again.
    controls.setText("DevNum", "7");
    controls.setIndex("DevAdr", 0);
    app->ChooseAddress(static_cast<uint8_t>(controls.index("DevAdr") + 1));
    EXPECT_EQ(Inside(*app).session.Address(), 1);
    EXPECT_EQ(instrument.ED[9], 1);
    EXPECT_EQ(controls.text("DevNum"), "0");
}

TEST_F(ConnectionTest, AnotherAddressIsUsedAtTheNextConnection) {
    simulator.SetAddress(17);
    controls.setIndex("DevAdr", 16);
    app->ChooseAddress(static_cast<uint8_t>(controls.index("DevAdr") + 1));
    Connect();
    EXPECT_EQ(Frame(0)[0], 17);
    EXPECT_EQ(controls.text("DevNum"), "17");
    EXPECT_EQ(instrument.ED[9], 17);
}

TEST_F(ConnectionTest, DisconnectWithNothingConnectedClosesNothing) {
    Inside(*app).session.shown.state = stConfigRead | stMeasuring;
    controls.startTimer("TimerTestConnect", 100);
    Inside(*app).connection.Disconnect();
    ExpectFreeLook();
    EXPECT_FALSE(controls.timerActive("TimerTestConnect"));
    EXPECT_EQ(Inside(*app).session.shown.state, 0);
    EXPECT_TRUE(record->openings.empty());
}

}  // namespace
}  // namespace vok
