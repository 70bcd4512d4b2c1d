// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The time-stamped copy of the log pane, with a clock of its own.
#include "app/log_recording.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/fake_controls.h"

namespace vok {
namespace {

TEST(LogRecording, EveryLineBehindItsMillisecondStamp) {
    setenv("TZ", "XYZ-3", 1);
    tzset();
    const auto path = std::filesystem::temp_directory_path() / ("log-" + std::to_string(::getpid()) + ".log");
    test::FakeControls controls;
    int64_t ms = 1'704'607'503'123;  // 09:05:03.123 local
    LogRecording recording(
        controls, [&] { return std::chrono::system_clock::time_point{std::chrono::milliseconds(ms)}; });

    recording.LineAppended("before: not written");
    ASSERT_TRUE(recording.Start(path.string()));
    EXPECT_TRUE(controls.down("RecordTraffic"));
    recording.LineAppended("PC > 08   01 03 00 31 00 02 95 c4 ");
    ms += 7;
    recording.LineAppended("PC < 09   01 03 04 00 02 71 00 e2 3c ");
    recording.Stop();
    EXPECT_FALSE(controls.down("RecordTraffic"));
    recording.LineAppended("after: not written");

    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(),
              "2024-01-07 09:05:03.123  PC > 08   01 03 00 31 00 02 95 c4 \n"
              "2024-01-07 09:05:03.130  PC < 09   01 03 04 00 02 71 00 e2 3c \n");
    // The pane is told where its lines go and when that ends.
    ASSERT_GE(controls.log.size(), 2u);
    EXPECT_EQ(controls.log.front(), "Журнал записывается в файл " + path.string());
    EXPECT_EQ(controls.log.back(), "Запись журнала в файл " + path.string() + " завершена");
    std::filesystem::remove(path);
    unsetenv("TZ");
    tzset();
}

}  // namespace
}  // namespace vok
