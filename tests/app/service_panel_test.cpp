// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The service panels through the configurator: the traffic log switched with them, and the dumps
// of both images after a read.
#include <cstdio>

#include "app/sim_fixture.h"

namespace vok {
namespace {

class ServicePanelTest : public test::SimFixture {
protected:
    std::size_t TrafficLines(std::size_t from = 0) const {
        std::size_t n = 0;
        for (std::size_t i = from; i < controls.log.size(); ++i) n += controls.log[i].rfind("PC ", 0) == 0;
        return n;
    }
};

TEST_F(ServicePanelTest, TrafficLogFollowsTheServicePanels) {
    Connect();
    EXPECT_EQ(TrafficLines(), 0u);

    OpenServiceMode();
    EXPECT_TRUE(controls.visible("PanelEEtoMemo"));
    EXPECT_TRUE(controls.visible("DebugClb"));
    std::size_t from = controls.log.size();
    app->ReadConfiguration();
    // Eight blocks: each request once, each answer twice (expected and received length).
    EXPECT_EQ(TrafficLines(from), 8u * 3u);
    EXPECT_EQ(controls.log[from + 1].rfind("PC > 08   01 03 00 48 00 20 c4 04 ", 0), 0u)
        << controls.log[from + 1];

    app->HotKey(12);
    EXPECT_FALSE(controls.visible("PanelEEtoMemo"));
    EXPECT_FALSE(controls.visible("DebugClb"));
    from = controls.log.size();
    app->ReadConfiguration();
    EXPECT_EQ(TrafficLines(from), 0u);
}

TEST_F(ServicePanelTest, DumpsOfBothImagesMatchAfterARead) {
    Connect();
    controls.clearLog();
    app->DumpInstrumentImage();
    app->DumpEditedImage();
    ASSERT_EQ(controls.log.size(), 130u);
    for (std::size_t i = 0; i < 65; ++i) EXPECT_EQ(controls.log[i], controls.log[65 + i]) << i;
    // The first line shows the instrument's first sixteen bytes.
    char first[64];
    int n = std::snprintf(first, sizeof first, "0000  ");
    for (std::size_t i = 0; i < 16; ++i) {
        n += std::snprintf(first + n, sizeof first - static_cast<std::size_t>(n), "%02x ",
                           simulator.GetMemory()[i]);
    }
    EXPECT_EQ(controls.log[0], first);
    // A dump goes to the log pane only.
    EXPECT_EQ(controls.status(4), "Чтение конфигурации завершено");

    app->ClearLog();
    EXPECT_TRUE(controls.log.empty());
}

}  // namespace
}  // namespace vok
