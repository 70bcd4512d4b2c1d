// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The whole configurator over fake controls, talking through the real POSIX serial code to the
// project's simulated instrument on a pseudo-terminal. A recording device sits between the COM
// port and the real device so tests can see every opening and every frame sent.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/configurator.h"
#include "app/recording_device.h"
#include "simulator.h"
#include "simulator_server.h"
#include "support/fake_controls.h"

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

class SimFixture : public ::testing::Test {
protected:
    explicit SimFixture(uint8_t address = 1, int32_t version = sim::DefaultVersion)
        : simulator(address, version),
          server(simulator),
          record(std::make_shared<RecordingDevice::Record>()) {}

    void SetUp() override {
        ASSERT_TRUE(server.Start({})) << server.Error();
        app = std::make_unique<Configurator>(
            instrument, controls, controls,
            std::make_unique<RecordingDevice>(MakePlatformSerialDevice(), record));
        // The window's fixed lists, so that a selection shows its item as a combo box does.
        std::vector<std::string> speeds{"2400", "4800", "9600", "19200", "38400", "57600", "115200"};
        std::vector<std::string> addresses;
        for (int a = 1; a <= 255; ++a) addresses.push_back(std::to_string(a));
        controls.setItems("DevSpd", speeds);
        controls.setItems("DevAdr", addresses);
        app->Start({{server.Path(), "демо-прибор"}});
        ASSERT_EQ(app->connection.SelectedPort, 1);
    }

    void TearDown() override {
        app.reset();
        server.Stop();
    }

    // Connect with the button and require the read after it to have worked.
    void Connect() {
        app->ToggleConnection();
        ASSERT_TRUE(instrument.HasState(stConnected)) << Log();
        ASSERT_TRUE(instrument.HasState(stConfigRead)) << Log();
    }

    // Opens the service panels, so the traffic log is on.
    void OpenServiceMode() {
        app->HotKey(13);
        app->HotKey(12);
        ASSERT_TRUE(app->service.trafficLog);
    }

    void SetFaults(const std::function<void(sim::Faults&)>& change) {
        sim::Faults faults = simulator.GetFaults();
        change(faults);
        simulator.SetFaults(faults);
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
    std::size_t FramesSent() const { return record->frames.size(); }
    const std::vector<uint8_t>& Frame(std::size_t i) const { return record->frames.at(i); }

    sim::Simulator simulator;
    sim::SimulatorServer server;
    std::shared_ptr<RecordingDevice::Record> record;
    TInstrument instrument;
    TracingControls controls;
    std::unique_ptr<Configurator> app;
};

// The bytes of a frame as the traffic log and the tests write them: "01 03 00 5e".
inline std::string Hex(const std::vector<uint8_t>& bytes, std::size_t from = 0,
                       std::size_t count = SIZE_MAX) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = from; i < bytes.size() && i - from < count; ++i) {
        if (!text.empty()) text += ' ';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

}  // namespace vok::test
