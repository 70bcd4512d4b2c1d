// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The session on its own, with no window and no fake of one: the line chosen by value, typed
// outcomes of its operations, and what runs while an exchange is on the line.

#include "app/session.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/recording_device.h"
#include "support/sim_on_pty.h"
#include "view/silent_view.h"

namespace vok {
namespace {

class SessionTest : public ::testing::Test, protected test::SimOnPty {
protected:
    explicit SessionTest(int32_t version = sim::DefaultVersion)
        : SimOnPty(1, version), record(std::make_shared<test::RecordingDevice::Record>()) {}

    void SetUp() override {
        ASSERT_TRUE(Serve()) << server.Error();
        session = std::make_unique<Session>(
            instrument, view, view,
            std::make_unique<test::RecordingDevice>(MakePlatformSerialDevice(), record), trafficLog);
        session->port.ShortTimeouts = true;  // a silent line is given up at once
        instrument.InitDefaults();
        session->portListing.ListPorts({{"/dev/vok-no-such-device", "нет"}, {server.Path(), "демо-прибор"}});
    }

    void TearDown() override {
        session.reset();
        server.Stop();
    }

    std::shared_ptr<test::RecordingDevice::Record> record;
    TInstrument instrument;
    std::vector<std::string> said;
    SilentView view{[this](std::string_view line) { said.emplace_back(line); }};
    bool trafficLog = false;
    std::unique_ptr<Session> session;
};

TEST_F(SessionTest, TheLineIsWhatWasChosen) {
    simulator.SetSpeedIndex(6);  // its memory says 115200 bit/s, as the line will be
    session->ChoosePortEntry(1);
    session->ChooseSpeed(6);
    session->ChooseAddress(1);
    EXPECT_EQ(session->Port(), 2);
    EXPECT_EQ(session->SpeedIndex(), 6);
    EXPECT_EQ(session->Address(), 1);
    EXPECT_EQ(instrument.ED[9], 1);  // the address goes into the image, as the Interface page shows it

    const Outcome connected = session->Connect();
    ASSERT_TRUE(connected.Ok()) << OutcomeText(connected);
    EXPECT_TRUE(session->Connected());
    EXPECT_EQ(instrument.GetPort(), 2);
    ASSERT_EQ(record->openings.size(), 1u);
    EXPECT_EQ(record->openings[0].device, server.Path());
    EXPECT_EQ(record->openings[0].baud, 115200u);
    ASSERT_FALSE(record->frames.empty());
    EXPECT_EQ(record->frames[0][0], 1);  // the address of the version read

    EXPECT_TRUE(session->ReadConfiguration().Ok());
    EXPECT_EQ(instrument.EE, simulator.GetMemory());
    EXPECT_EQ(instrument.ED, instrument.EE);
    // Connected already: nothing more is sent.
    const std::size_t frames = record->frames.size();
    EXPECT_TRUE(session->Connect().Ok());
    EXPECT_EQ(record->frames.size(), frames);

    // A new speed ends the connection.
    session->ChooseSpeed(3);
    EXPECT_FALSE(session->Connected());
    EXPECT_EQ(instrument.GetPort(), 0);
}

// Each operation says what runs while its requests are on the line, and Idle after.
TEST_F(SessionTest, WhatRunsIsKnownWhileItRuns) {
    session->ChoosePortEntry(1);
    std::vector<Activity> seen;
    record->beforeWrite = [&](std::size_t, const std::vector<uint8_t>&) {
        seen.push_back(session->Running());
    };
    EXPECT_EQ(session->Running(), Activity::Idle);
    ASSERT_TRUE(session->Connect().Ok());
    ASSERT_TRUE(session->ReadConfiguration().Ok());
    ASSERT_TRUE(session->WriteConfiguration(SourceEdited).Ok());
    EXPECT_EQ(session->Running(), Activity::Idle);
    std::vector<Activity> expected{Activity::Connecting};
    expected.insert(expected.end(), 8, Activity::Reading);
    expected.insert(expected.end(), 3, Activity::Writing);
    EXPECT_EQ(seen, expected);

    session->measurement.StartClick();
    EXPECT_EQ(session->Running(), Activity::Measuring);
    session->measurement.StopClick();
    EXPECT_EQ(session->Running(), Activity::Idle);
}

// Why a connection failed is a value: the report lines are only its text.
TEST_F(SessionTest, AFailedConnectionSaysWhyAsAValue) {
    session->ChoosePortEntry(0);
    Outcome missing = session->Connect();
    EXPECT_EQ(missing.result, Result::PortMissing);
    EXPECT_EQ(missing.port, 1);
    EXPECT_EQ(missing.device, "/dev/vok-no-such-device");
    EXPECT_EQ(said.back(), "Порт Com1 (/dev/vok-no-such-device) не найден");

    session->ChoosePortEntry(1);
    session->ChooseAddress(7);  // nobody answers there
    const Outcome absent = session->Connect();
    EXPECT_EQ(absent.result, Result::NoInstrument);
    EXPECT_EQ(absent.port, 2);
    EXPECT_FALSE(session->Connected());
    EXPECT_EQ(said.back(), "Проверьте адрес, скорость, подключение линий A и B и питание прибора");
    EXPECT_EQ(said[said.size() - 2], "Прибор на Com2 не обнаружен");

    session->ChoosePortEntry(-1);
    EXPECT_EQ(session->Port(), 0);
    const std::size_t lines = said.size();
    EXPECT_EQ(session->Connect().result, Result::NoInstrument);
    EXPECT_EQ(said.size(), lines);  // without a port nothing happens
    EXPECT_TRUE(record->openings.size() == 2u);
}

// A read whose blocks do not fit the line is refused as a value of its own, with what did not fit.
TEST_F(SessionTest, ARefusedReadSaysWhatDidNotFit) {
    session->ChoosePortEntry(1);
    session->ChooseSpeed(6);  // the instrument's memory says 19200 bit/s
    ASSERT_TRUE(session->Connect().Ok());
    const Image before = instrument.ED;
    const Outcome refused = session->ReadConfiguration();
    EXPECT_EQ(refused.result, Result::ReadRefused);
    EXPECT_FALSE(refused.failure.empty());
    EXPECT_EQ(said.back(), "Чтение конфигурации отклонено: " + refused.failure);
    EXPECT_EQ(instrument.ED, before);
    // Nothing the instrument did not send whole goes back to it.
    const std::size_t frames = record->frames.size();
    EXPECT_EQ(session->WriteConfiguration(SourceEdited).result, Result::NotRead);
    EXPECT_EQ(record->frames.size(), frames);
    EXPECT_EQ(said.back(), NotRead);
}

class OldSessionTest : public SessionTest {
protected:
    OldSessionTest() : SessionTest(0x01500051) {}
};

TEST_F(OldSessionTest, ARefusedVersionIsItsOwnOutcome) {
    session->ChoosePortEntry(1);
    const Outcome refused = session->Connect();
    EXPECT_EQ(refused.result, Result::OldFirmware);
    EXPECT_EQ(refused.version, 0x01500051);
    EXPECT_FALSE(session->Connected());
    EXPECT_EQ(OutcomeText(refused), "Версия прибора v.00.81.0180 устарела");
    // The message box still goes to the view, which here shows nothing but its text.
    EXPECT_NE(std::find(said.begin(), said.end(), OldFirmwareBox), said.end());
}

}  // namespace
}  // namespace vok
