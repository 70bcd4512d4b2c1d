// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The simulated instrument as the other end of the real serial code, in layers a fixture takes as
// far as it needs them:
//   - SimOnPty (sim_on_pty.h): the simulator and its server on a pseudo-terminal, with the port
//     table entry for it (the tests of the master take only this and put their own port on it);
//   - ConfiguratorRig: the configurator over fake controls holding the window's fixed lists, its
//     device built in one place (behind a recording device where a test looks at the line), and
//     what the tests of the core ask of it: connect, open the service panels, the reports, the log;
//   - SimRig: the two together, the configurator started on the simulator's line.
// A fixture keeps only what is its own: faults planned request by request, a window, a scan.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/configurator.h"
#include "app/recording_device.h"
#include "support/fake_controls.h"
#include "support/inside.h"
#include "support/sim_on_pty.h"

namespace vok::test {

// FakeControls that also keep every position ReadM was given, for the progress steps.
class TracingControls : public FakeControls {
public:
    void setPosition(std::string_view control, int position) override {
        if (control == "ReadM") readM.push_back(position);
        FakeControls::setPosition(control, position);
    }
    std::vector<int> readM;
};

// The window's fixed lists: the speeds of DevSpd and the addresses 1..255 of DevAdr, so that a
// selection shows its item as a combo box does.
inline const std::vector<std::string>& SpeedItems() {
    static const std::vector<std::string> speeds{"2400", "4800", "9600", "19200", "38400", "57600", "115200"};
    return speeds;
}
inline const std::vector<std::string>& AddressItems() {
    static const std::vector<std::string> addresses = [] {
        std::vector<std::string> list;
        for (int a = 1; a <= 255; ++a) list.push_back(std::to_string(a));
        return list;
    }();
    return addresses;
}

// Serves TCP on 127.0.0.1 at a free port; run under ASSERT_NO_FATAL_FAILURE.
inline void ServeOnTheLoopback(sim::SimulatorServer& server) {
    sim::ServeOptions options;
    options.listen = "0";
    ASSERT_TRUE(server.Start(options)) << server.Error();
    ASSERT_EQ(server.Path(), "tcp://127.0.0.1:" + std::to_string(server.TcpPort()));
}

// The configurator over fake controls, on whatever line its ports name.
class ConfiguratorRig {
public:
    // The device behind the recording device, whose record the rig keeps.
    std::unique_ptr<SerialDevice> Recorded(std::unique_ptr<SerialDevice> inner) {
        return std::make_unique<RecordingDevice>(std::move(inner), record);
    }

    // Builds the configurator on the device; the controls get the window's lists (DevAdr's may be
    // left empty, as the fault fixture has it).
    void Build(std::unique_ptr<SerialDevice> device, bool addressList = true) {
        app = std::make_unique<Configurator>(instrument, controls, controls, std::move(device));
        controls.setItems("DevSpd", SpeedItems());
        if (addressList) controls.setItems("DevAdr", AddressItems());
    }

    // Connect with the button; the configuration read after it must have worked.
    void Connect() {
        app->ToggleConnection();
        ASSERT_TRUE(Inside(*app).session.shown.HasState(stConnected)) << Log();
        ASSERT_TRUE(Inside(*app).session.shown.HasState(stConfigRead)) << Log();
    }

    // Opens the service panels, so the traffic log is on.
    void OpenServiceMode() {
        app->HotKey(13);
        app->HotKey(12);
        ASSERT_TRUE(Inside(*app).service.trafficLog);
    }

    // The road every line carries alike, to a simulator holding a configuration: "Подключить"
    // reads all eight blocks of it, "Запись" writes it back in its two ranges and commits, one
    // poll shows the measured value. Under ASSERT_NO_FATAL_FAILURE: it stops where it cannot go on.
    void ConnectReadWriteAndMeasure(sim::Simulator& simulator) {
        app->ToggleConnection();
        ASSERT_TRUE(Inside(*app).session.shown.HasState(stConnected | stConfigRead)) << Log();
        EXPECT_EQ(instrument.EE, simulator.GetMemory());
        EXPECT_EQ(simulator.Stats().configReads, 8u);

        app->WriteEdited();
        EXPECT_EQ(LastReport(), "Запись завершена!");
        EXPECT_EQ(simulator.Stats().configWrites, 2u);
        EXPECT_EQ(simulator.Stats().commits, 1u);

        app->StartMeasurement();
        simulator.SetMeasuredValue(160000);
        app->PollMeasurement();
        EXPECT_EQ(controls.text("Display"), "160.0");
        app->StopMeasurement();
        EXPECT_FALSE(controls.timerActive("TimReadMGR"));
    }

    // "Отключить" once connected: the instrument let go and the port closed.
    void ExpectReleased() {
        app->ToggleConnection();
        EXPECT_FALSE(Inside(*app).session.shown.HasState(stConnected));
        EXPECT_FALSE(Inside(*app).port.IsOpen());
    }

    // The free look of the connection controls.
    void ExpectFreeLook() const {
        EXPECT_EQ(controls.text("ConnectCom"), "Подключить");
        EXPECT_FALSE(controls.down("ConnectCom"));
        for (const char* c : {"TstCom", "SetCom", "DevSpd", "DevAdr"}) EXPECT_TRUE(controls.enabled(c)) << c;
        EXPECT_FALSE(controls.visible("Panel_wMode"));
        EXPECT_EQ(controls.text("StaticTextDevSpd"), "0");
        EXPECT_EQ(controls.text("DevNum"), "0");
        EXPECT_EQ(Inside(*app).session.shown.state & stDisconnectMask, 0);
    }

    bool Logged(std::string_view line) const {
        return std::find(controls.log.begin(), controls.log.end(), line) != controls.log.end();
    }
    std::string Log() const {
        std::string all;
        for (const std::string& line : controls.log) all += line + "\n";
        return all;
    }
    // Report lines only: the traffic log's "PC" lines left out.
    std::vector<std::string> Reports() const {
        std::vector<std::string> lines;
        for (const std::string& line : controls.log) {
            if (line.rfind("PC ", 0) != 0) lines.push_back(line);
        }
        return lines;
    }
    std::string LastReport() const {
        const auto r = Reports();
        return r.empty() ? std::string() : r.back();
    }

    std::shared_ptr<RecordingDevice::Record> record = std::make_shared<RecordingDevice::Record>();
    TInstrument instrument;
    TracingControls controls;
    std::unique_ptr<Configurator> app;
};

// The configurator on the simulated instrument's line, through the recording device.
class SimRig : public SimOnPty, public ConfiguratorRig {
public:
    using SimOnPty::SimOnPty;
    // The configurator goes before the line it talks to.
    ~SimRig() { app.reset(); }

    // Serves the line and starts the configurator on it, the line selected.
    void Open(const sim::ServeOptions& options = {}) {
        ASSERT_TRUE(Serve(options)) << server.Error();
        Build(Recorded(MakePlatformSerialDevice()));
        app->Start(Ports());
        ASSERT_EQ(Inside(*app).connection.SelectedPort, 1);
    }
    void Close() {
        app.reset();
        server.Stop();
    }
};

}  // namespace vok::test
