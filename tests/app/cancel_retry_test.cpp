// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// A retry right after a cancel, on a slow line: the instrument at 2400 bit/s, every byte taking
// its wire time, and a turnaround longer than the frame silence, so that the answer of the
// cancelled request is still coming when the operator asks again. That answer must be waited
// out and dropped, never taken for the answer to the retry's first request.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "support/inside.h"
#include "support/sim_rig.h"
#include "support/thread_waits.h"

using vok::test::Inside;

namespace vok {
namespace {

using test::WhenWaiting;

constexpr uint8_t SlowestSpeed = 0;  // 2400 bit/s

class CancelRetryTest : public ::testing::Test, protected test::SimRig {
protected:
    CancelRetryTest() : SimRig(1, sim::DefaultVersion, SlowestSpeed) {}

    void SetUp() override {
        sim::ServeOptions options;
        options.baud = SpeedTable[SlowestSpeed];
        ASSERT_NO_FATAL_FAILURE(Open(options));
        app->ChooseSpeed(SlowestSpeed);
        // The connection's own read runs at the pseudo-terminal's pace: only the retry is slow.
        ASSERT_NO_FATAL_FAILURE(Connect());
        ChangeFaults([](sim::Faults& f) {
            f.pace = true;
            f.turnaroundMs = 120;
        });
    }
    void TearDown() override { Close(); }

    // Runs the operation and cancels it once the request of frame `at` (counted from now) has
    // gone and its answer is awaited; then ends the operation as the window does.
    void CancelAtFrame(std::size_t at, const std::function<void()>& operation) {
        const std::size_t first = record->frames.size();
        const std::size_t reportsBefore = Reports().size();
        std::atomic<std::size_t> written{0};
        record->beforeWrite = [&written, first](std::size_t index, const std::vector<uint8_t>&) {
            written = index + 1 - first;
        };
        {
            WhenWaiting canceller(
                test::ThreadId(), [&written, at] { return written.load() > at; },
                [this] { app->CancelExchange(); });
            operation();
            ASSERT_TRUE(canceller.Acted()) << "the operation never waited for the chosen answer";
        }
        record->beforeWrite = {};
        EXPECT_TRUE(app->OperationEnded());
        // A write whose request went out is read back after the cancel, and says what it found.
        const std::vector<std::string> reports = Reports();
        EXPECT_NE(std::find(reports.begin() + static_cast<std::ptrdiff_t>(reportsBefore), reports.end(),
                            "Отменено оператором"),
                  reports.end());
    }
};

// The retry reads every block afresh: no answer of the cancelled read is taken for one of its
// own (today: "блок 5 не похож на память прибора … ответы сдвинуты").
TEST_F(CancelRetryTest, AReadAgainRightAfterACancelledReadReadsTheInstrument) {
    for (std::size_t at : {0u, 3u}) {
        SCOPED_TRACE("cancelled at block " + std::to_string(at));
        ASSERT_NO_FATAL_FAILURE(CancelAtFrame(at, [this] { app->ReadConfiguration(); }));
        EXPECT_FALSE(Inside(*app).session.shown.HasState(stConfigRead));
        controls.log.clear();
        app->ReadConfiguration();
        EXPECT_TRUE(Inside(*app).session.shown.HasState(stConfigRead)) << Log();
        // What came of the cancelled request is said in the log pane, once it has been waited out.
        EXPECT_NE(std::find_if(controls.log.begin(), controls.log.end(),
                               [](const std::string& line) {
                                   return line.rfind("Поздний ответ отменённого запроса отброшен", 0) == 0;
                               }),
                  controls.log.end())
            << Log();
        EXPECT_TRUE(instrument.EE == simulator.GetMemory()) << "EE is not the instrument's memory";
        for (const std::string& line : Reports()) EXPECT_EQ(line.find("сдвинут"), std::string::npos) << line;
        controls.log.clear();
    }
}

// The retry's write is judged by its own echoes, not by the late echo of the write cancelled
// before it: it is committed and the instrument holds the edit.
TEST_F(CancelRetryTest, AWriteAgainRightAfterACancelledWriteIsCommitted) {
    instrument.ED[12] = static_cast<uint8_t>(instrument.ED[12] ^ 1);  // an edit, as a list pick makes
    ASSERT_NO_FATAL_FAILURE(CancelAtFrame(0, [this] { app->WriteEdited(); }));
    const uint64_t commits = simulator.Stats().commits;
    EXPECT_EQ(commits, 0u) << "the cancelled write committed";
    const std::size_t reports = Reports().size();
    app->WriteEdited();
    const std::vector<std::string> all = Reports();
    EXPECT_NE(std::find(all.begin() + static_cast<std::ptrdiff_t>(reports), all.end(), "Запись завершена!"),
              all.end())
        << Log();
    EXPECT_EQ(simulator.Stats().commits, commits + 1);
    EXPECT_EQ(simulator.GetMemory()[12], instrument.ED[12]);
    EXPECT_FALSE(Inside(*app).files.HasUnwrittenEdits());
}

}  // namespace
}  // namespace vok
#endif
