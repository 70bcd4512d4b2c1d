// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Whatever the window starts on the line, the session says what runs while its requests are sent,
// and nothing once it is over.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/sim_fixture.h"
#include "support/inside.h"

using vok::test::Inside;

namespace vok {
namespace {

using Activities = std::vector<Activity>;

Activities Times(Activity activity, std::size_t count) { return Activities(count, activity); }

Activities operator+(Activities a, const Activities& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class RunningTest : public test::SimFixture {
protected:
    // What Running() said at each request the action sent.
    template <class Action>
    Activities During(Action action, Activity after = Activity::Idle) {
        Activities seen;
        record->beforeWrite = [&](std::size_t, const std::vector<uint8_t>&) {
            seen.push_back(Inside(*app).session.Running());
        };
        action();
        record->beforeWrite = nullptr;
        EXPECT_EQ(Inside(*app).session.Running(), after);
        return seen;
    }
};

TEST_F(RunningTest, EveryExchangeOfTheWindowSaysWhatRuns) {
    EXPECT_EQ(During([&] { Connect(); }), Times(Activity::Connecting, 1) + Times(Activity::Reading, 8));
    EXPECT_EQ(During([&] { app->ReadConfiguration(); }), Times(Activity::Reading, 8));
    EXPECT_EQ(During([&] { app->CompareWithInstrument(); }), Times(Activity::Reading, 8));
    EXPECT_EQ(During([&] { app->WriteEdited(); }), Times(Activity::Writing, 3));
    EXPECT_EQ(During([&] { app->WritePassword("1234"); }), Times(Activity::Writing, 1));
    EXPECT_EQ(During([&] { app->RestartInstrument(); }), Times(Activity::Writing, 1));
    EXPECT_EQ(During([&] { app->StartMeasurement(); }, Activity::Measuring), Times(Activity::Reading, 8));
    EXPECT_EQ(During([&] { app->PollMeasurement(); }, Activity::Measuring), Times(Activity::Measuring, 1));
    app->StopMeasurement();
    EXPECT_EQ(Inside(*app).session.Running(), Activity::Idle);
    // A refused password sends nothing and leaves nothing running.
    EXPECT_THROW(app->WritePassword("12a4"), HandlerError);
    EXPECT_EQ(Inside(*app).session.Running(), Activity::Idle);
    EXPECT_EQ(During([&] { app->ToggleConnection(); }), Activities{});  // the release sends nothing

    app->ToggleLinkTest();
    EXPECT_EQ(During([&] { app->LinkTestStep(); }, Activity::LinkTest), Times(Activity::LinkTest, 1));
    app->ToggleLinkTest();
    EXPECT_EQ(Inside(*app).session.Running(), Activity::Idle);
}

}  // namespace
}  // namespace vok
