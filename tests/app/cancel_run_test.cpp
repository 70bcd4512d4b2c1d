// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// A cancel during measuring or the link test, on the configurator over fake controls and the
// simulator on a pseudo-terminal: the poll (or step) given up is no failed one, and the end of the
// operation stops the run cleanly, the instrument still connected. "Стоп" while the poll waits ends
// measuring as "Стоп" between polls does.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/sim_fixture.h"
#include "support/inside.h"
#include "support/thread_waits.h"

using vok::test::Inside;

namespace vok {
namespace {

using test::WhenWaiting;

class CancelRunTest : public test::SimFixture {
protected:
    void TearDown() override {
        if (!csv.empty()) std::filesystem::remove(csv);
        SimFixture::TearDown();
    }

    // The next exchange waits for an answer that does not come, and is given up by `cancel`.
    void CancelTheNextExchange(const std::function<void()>& exchange, const std::function<void()>& cancel) {
        ChangeFaults([](sim::Faults& f) { f.noAnswer = true; });
        const std::size_t before = FramesSent();
        {
            WhenWaiting canceller(
                test::ThreadId(), [this, before] { return FramesSent() > before; }, cancel);
            exchange();
            ASSERT_TRUE(canceller.Acted());
        }
        ChangeFaults([](sim::Faults& f) { f.noAnswer = false; });
        EXPECT_TRUE(app->OperationEnded());
    }
    std::string CsvText() const {
        std::ifstream in(csv);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path csv;
};

// With a recording, a cancelled poll is no "прибор не ответил" line and no failed poll; measuring
// ends, the instrument stays connected.
TEST_F(CancelRunTest, ACancelledPollIsNoFailedPoll) {
    Connect();
    app->StartMeasurement();
    csv = std::filesystem::temp_directory_path() / ("vok-cancel-run-" + std::to_string(::getpid()) + ".csv");
    ASSERT_TRUE(Inside(*app).measurementRecord.StartRecording(csv.string()));
    app->PollMeasurement();
    ASSERT_NO_FATAL_FAILURE(
        CancelTheNextExchange([this] { app->PollMeasurement(); }, [this] { app->CancelExchange(); }));
    EXPECT_FALSE(Inside(*app).session.shown.HasState(stMeasuring));
    EXPECT_FALSE(controls.timerActive("TimReadMGR"));
    EXPECT_TRUE(Inside(*app).session.shown.HasState(stConnected));
    EXPECT_EQ(Inside(*app).measurementRecord.Statistics().Failed(), 0u);
    EXPECT_EQ(CsvText().find("прибор не ответил"), std::string::npos) << CsvText();
    EXPECT_EQ(LastReport(), "Отменено оператором");
}

TEST_F(CancelRunTest, StopWhileAPollWaitsEndsMeasuringAsBetweenPolls) {
    Connect();
    app->StartMeasurement();
    const std::size_t reports = Reports().size();
    ASSERT_NO_FATAL_FAILURE(
        CancelTheNextExchange([this] { app->PollMeasurement(); }, [this] { app->CancelForStop(); }));
    EXPECT_FALSE(Inside(*app).session.shown.HasState(stMeasuring));
    EXPECT_TRUE(Inside(*app).session.shown.HasState(stConnected));
    EXPECT_EQ(controls.status(4), "Останов измерения");
    EXPECT_EQ(Reports().size(), reports) << "a stop is no cancel to report: " << LastReport();
}

// Esc between two polls: no exchange runs, and measuring ends all the same.
TEST_F(CancelRunTest, ACancelBetweenPollsEndsMeasuring) {
    Connect();
    app->StartMeasurement();
    app->PollMeasurement();
    app->CancelBetweenExchanges();
    EXPECT_FALSE(Inside(*app).session.shown.HasState(stMeasuring));
    EXPECT_TRUE(Inside(*app).session.shown.HasState(stConnected));
    EXPECT_FALSE(Inside(*app).port.Cancelled());
    EXPECT_EQ(LastReport(), "Отменено оператором");
}

// The link test's step given up counts neither as sent nor as answered, and the test stops.
TEST_F(CancelRunTest, ACancelledLinkTestStepIsNotCounted) {
    app->ToggleLinkTest();
    ASSERT_TRUE(Inside(*app).session.shown.HasState(stLinkTest));
    app->LinkTestStep();
    ASSERT_EQ(Inside(*app).linkTest.TestSent, 1);
    ASSERT_NO_FATAL_FAILURE(
        CancelTheNextExchange([this] { app->LinkTestStep(); }, [this] { app->CancelExchange(); }));
    EXPECT_EQ(Inside(*app).linkTest.TestSent, 1);
    EXPECT_EQ(Inside(*app).linkTest.TestOk, 1);
    EXPECT_FALSE(Inside(*app).session.shown.HasState(stLinkTest));
    EXPECT_FALSE(controls.timerActive("TimerTestConnect"));
}

}  // namespace
}  // namespace vok
#endif
