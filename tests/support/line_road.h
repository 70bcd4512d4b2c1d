// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The road of the configurator that every kind of line is tried with (a TCP server, the line
// inside the program, the Windows build), and the simulator serving TCP on the loopback for it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/configurator.h"
#include "params/instrument.h"
#include "simulator.h"
#include "simulator_server.h"
#include "support/fake_controls.h"

namespace vok::test {

// The speed and address lists as the window offers them: 2400 to 115200 bit/s, addresses 1 to 255.
inline void OfferSpeedsAndAddresses(FakeControls& controls) {
    controls.setItems("DevSpd", {"2400", "4800", "9600", "19200", "38400", "57600", "115200"});
    std::vector<std::string> addresses;
    for (int a = 1; a <= 255; ++a) addresses.push_back(std::to_string(a));
    controls.setItems("DevAdr", addresses);
}

// The last line of the log that is not traffic ("PC ..."); empty when there is none.
inline std::string LastReport(const FakeControls& controls) {
    for (auto line = controls.log.rbegin(); line != controls.log.rend(); ++line)
        if (line->rfind("PC ", 0) != 0) return *line;
    return {};
}

// Serves TCP on 127.0.0.1 at a free port; run under ASSERT_NO_FATAL_FAILURE.
inline void ServeOnTheLoopback(sim::SimulatorServer& server) {
    sim::ServeOptions options;
    options.listen = "0";
    ASSERT_TRUE(server.Start(options)) << server.Error();
    ASSERT_EQ(server.Path(), "tcp://127.0.0.1:" + std::to_string(server.TcpPort()));
}

// Connects (the whole configuration is read), writes the edited configuration and takes one
// measurement, against the simulator at the line's other end; the connection stays. Run under
// ASSERT_NO_FATAL_FAILURE.
inline void ConnectReadWriteMeasure(Configurator& app, const TInstrument& instrument,
                                    sim::Simulator& simulator, const FakeControls& controls) {
    app.ToggleConnection();
    ASSERT_TRUE(instrument.HasState(stConnected | stConfigRead)) << LastReport(controls);
    EXPECT_EQ(instrument.EE, simulator.GetMemory());
    EXPECT_EQ(simulator.Stats().configReads, 8u);

    app.WriteEdited();
    EXPECT_EQ(LastReport(controls), "Запись завершена!");
    EXPECT_EQ(simulator.Stats().configWrites, 2u);
    EXPECT_EQ(simulator.Stats().commits, 1u);

    app.StartMeasurement();
    simulator.SetMeasuredValue(160000);
    app.PollMeasurement();
    EXPECT_EQ(controls.text("Display"), "160.0");
    app.StopMeasurement();
    EXPECT_FALSE(controls.timerActive("TimReadMGR"));
}

}  // namespace vok::test
