// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// An instrument behind a serial device server: a tcp://127.0.0.1:PORT entry through the real TCP
// device, with the simulator serving TCP on the loopback interface, and the far ends that fail.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "link/tcp_device.h"
#include "params/instrument.h"
#include "simulator.h"
#include "simulator_server.h"
#include "support/inside.h"
#include "support/sim_rig.h"
#include "support/tcp_peer.h"

using vok::test::Inside;

namespace vok {
namespace {

using namespace std::chrono_literals;
using test::TcpPeer;

const std::string Advice = "Проверьте адрес, скорость, подключение линий A и B и питание прибора";

class TcpPortTest : public ::testing::Test, protected test::ConfiguratorRig {
protected:
    void Open(const std::string& name) {
        record = std::make_shared<test::RecordingDevice::Record>();
        Build(Recorded(MakeLineDevice(MakePlatformSerialDevice())));
        app->Start({});
        app->EnterPort(name);  // as the operator types it
        ASSERT_EQ(Inside(*app).connection.SelectedPort, 1);
    }
};

// Behind a serial device server the instrument's line runs at the server's speed, which the
// configurator does not know: the read is checked against the address and firmware, not the speed.
TEST_F(TcpPortTest, TheReadOfAnInstrumentBehindAServerIgnoresTheLineSpeed) {
    sim::Simulator simulator(1, sim::DefaultVersion, 6);  // 115200 bit/s on the server's serial side
    sim::SimulatorServer server(simulator);
    sim::ServeOptions options;
    options.listen = "0";
    options.baud = 115200;
    ASSERT_TRUE(server.Start(options)) << server.Error();
    Open(server.Path());
    controls.setIndex("DevSpd", 3);  // 19200
    app->ToggleConnection();
    ASSERT_TRUE(Inside(*app).session.shown.HasState(stConnected | stConfigRead)) << controls.log.back();
    EXPECT_EQ(instrument.ED[10], 6);
}

TEST_F(TcpPortTest, ConnectReadWriteAndMeasureThroughTheLoopback) {
    sim::Simulator simulator;
    simulator.SetMemory(sim::WithFirmwareVersion(FactoryImage32, simulator.Version()));
    sim::SimulatorServer server(simulator);
    ASSERT_NO_FATAL_FAILURE(test::ServeOnTheLoopback(server));
    Open(server.Path());
    EXPECT_EQ(controls.text("SetCom"), "COM1 (" + server.Path() + ")");

    ASSERT_NO_FATAL_FAILURE(ConnectReadWriteAndMeasure(simulator));
    EXPECT_EQ(record->openings.at(0).device, server.Path());
    ExpectReleased();
    server.Stop();
}

TEST_F(TcpPortTest, ARefusedConnectionIsReported) {
    const std::string name = "tcp://127.0.0.1:" + std::to_string(test::RefusingPort());
    Open(name);
    app->ToggleConnection();
    const std::vector<std::string> expected{"Поиск на Com1. Ждите!",
                                            "Порт Com1 (" + name + ") не открыт: соединение отклонено"};
    EXPECT_EQ(Reports(), expected);
    EXPECT_FALSE(controls.down("ConnectCom"));
    EXPECT_EQ(controls.beeps, 1);
    EXPECT_FALSE(Inside(*app).session.shown.HasState(stConnected));
}

// Each far end that fails ends the version read at once, with a line that says how before the
// line that the instrument was not found; a connection that has ended is reported as a lost
// device first, as a pulled adapter is.
TEST_F(TcpPortTest, AFarEndThatFailsEndsTheExchangeWithAReport) {
    // the version read's answer, cut after its fourth byte
    const test::Bytes half{0x01, 0x03, 0x04, 0x00};
    const struct {
        const char* what;
        TcpPeer::Step step;
        const char* format;
        bool lost;
    } cases[] = {
        {"closed mid-read",
         {8, half, 0ms, 0, 0ms, TcpPeer::End::Close},
         "Соединение с %s закрыто другой стороной",
         true},
        {"reset", {8, {}, 0ms, 0, 0ms, TcpPeer::End::Reset}, "Соединение с %s сброшено", true},
        {"endless bytes",
         {8, {}, 0ms, 0, 0ms, TcpPeer::End::Flood},
         "От %s приходит больше данных, чем ожидалось",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TcpPeer peer({c.step});
        controls.log.clear();
        Open(peer.name());
        const auto start = std::chrono::steady_clock::now();
        app->ToggleConnection();
        const auto waited = std::chrono::steady_clock::now() - start;
        std::vector<std::string> expected{"Поиск на Com1. Ждите!"};
        if (c.lost) expected.emplace_back("Связь с прибором потеряна");
        expected.emplace_back(FormatLine(c.format, peer.name().c_str()));
        expected.emplace_back("Прибор на Com1 не обнаружен");
        expected.emplace_back(Advice);
        EXPECT_EQ(Reports(), expected);
        EXPECT_FALSE(Inside(*app).session.shown.HasState(stConnected));
        EXPECT_FALSE(Inside(*app).port.IsOpen());
        // Well before the 5900 ms a silent line costs.
        EXPECT_LT(waited, 3000ms);
        app.reset();
    }
}

}  // namespace
}  // namespace vok
