// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// "Пуск" after "Стоп" in the device scan when an answer was still coming at the stop: a quick
// instrument at address 4 and a slow one at 7 (its answer 300 ms after the request, while the next
// addresses are asked) on one line at 19200 bit/s, the scan over 3..12 stopped just after 8 was
// asked. The stop closed the port with 7's answer on its way; the resumed scan must still list 7.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "app/device_scan.h"
#include "support/inside.h"
#include "support/scan_plan.h"
#include "support/sim_rig.h"

using vok::test::Inside;

namespace vok {
namespace {

constexpr int Index19200 = 3;

class ScanResumeTest : public ::testing::Test, protected test::SimOnPty, protected test::ConfiguratorRig {
protected:
    ScanResumeTest() : SimOnPty(4), slow(7) {}

    void SetUp() override {
        sim::Faults faults;
        faults.turnaroundMs = 300;
        slow.SetFaults(faults);
        server.Attach(slow);
        ASSERT_TRUE(Serve()) << server.Error();
        Build(Recorded(MakePlatformSerialDevice()));
        app->Start(Ports("линия"));
        ASSERT_TRUE(app->OpenScan());
        controls.setChecked(ScanSpeedBox(Index19200), true);
        controls.setText("ScanFrom", "3");
        controls.setText("ScanTo", "12");
    }
    void TearDown() override {
        app.reset();
        server.Stop();
    }

    std::vector<int> Addresses() const {
        std::vector<int> found;
        for (const auto& f : Inside(*app).scan.FoundList()) found.push_back(f.address);
        return found;
    }

    sim::Simulator slow;
};

TEST_F(ScanResumeTest, AnAnswerStillComingAtTheStopIsNotLost) {
    app->StartScan(test::ScanPlanOf(controls));
    // Addresses 3..8 asked: 7's answer is due some 200 ms after the stop.
    while (controls.timerActive("ScanTimer") && record->frames.size() < 6) app->ScanStep();
    app->StopScan();
    ASSERT_EQ(record->frames.back()[0], 8);
    EXPECT_EQ(Addresses(), std::vector<int>{4});
    // "Пуск" a moment later: the answer has come meanwhile, to a port that was closed.
    for (int i = 0; i < 500 && slow.Stats().answersSent == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(slow.Stats().answersSent, 1u);

    app->StartScan(test::ScanPlanOf(controls));
    while (controls.timerActive("ScanTimer")) app->ScanStep();
    EXPECT_EQ(Addresses(), (std::vector<int>{4, 7}));
    EXPECT_EQ(controls.text("ScanState"), "Поиск окончен: найдено приборов: 2");
    EXPECT_EQ(controls.position("ScanProgress"), 100);
    // Asked again from the first address not found whose answer was still due, then on to the end;
    // the one found is passed over.
    std::vector<int> resumed;
    for (std::size_t i = 6; i < record->frames.size(); ++i) resumed.push_back(record->frames[i][0]);
    EXPECT_EQ(resumed, (std::vector<int>{3, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(slow.Stats().requests, 2u);
}

}  // namespace
}  // namespace vok
