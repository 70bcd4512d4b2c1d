// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The operator's cancel, driven on the configurator without any window: the simulated instrument
// on a pseudo-terminal goes silent at a chosen frame, and the cancel comes from a thread of its
// own once the exchange really waits for that frame's answer. The operation then ends as after
// that exchange's failure, every later exchange of it fails without sending, and the end of the
// operation reports "Отменено оператором" and lets the line run again.
#ifndef _WIN32
#include <atomic>
#include <filesystem>

#include "app/file_store.h"
#include "app/sim_fixture.h"
#include "support/scan_plan.h"
#include "support/thread_waits.h"

namespace vok {
namespace {

using test::WhenWaiting;

class CancelTest : public test::SimFixture {
protected:
    // From frame `silentFrom` on (counted from now) the instrument answers nothing, and the
    // exchange of that frame is cancelled while it waits for the answer.
    void CancelAtFrame(std::size_t silentFrom) {
        const std::size_t first = FramesSent();
        record->beforeWrite = [this, first, silentFrom](std::size_t index, const std::vector<uint8_t>&) {
            if (index - first == silentFrom) ChangeFaults([](sim::Faults& f) { f.noAnswer = true; });
            written = index + 1 - first;
        };
        target = silentFrom;
    }

    // Runs the operation with the cancel armed, then ends it as the window does.
    void RunCancelled(const std::function<void()>& operation) {
        {
            WhenWaiting canceller(
                test::ThreadId(), [this] { return written.load() > target; },
                [this] { app->CancelExchange(); });
            operation();
            ASSERT_TRUE(canceller.Acted()) << "the operation never waited for the chosen answer";
        }
        sentBeforeEnd = FramesSent();
        EXPECT_TRUE(app->OperationEnded());
        EXPECT_FALSE(app->port.Cancelled()) << "the cancel outlived its operation";
        record->beforeWrite = {};
        ChangeFaults([](sim::Faults& f) { f.noAnswer = false; });
    }

    std::vector<std::string> ReportsSince(std::size_t from) const {
        const std::vector<std::string> all = Reports();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
    }

    std::atomic<std::size_t> written{0};
    std::size_t target = 0;
    std::size_t sentBeforeEnd = 0;
};

TEST_F(CancelTest, AConnectionAttemptEndsWithoutAVerdictOnTheInstrument) {
    CancelAtFrame(0);
    RunCancelled([this] {
        controls.setDown("ConnectCom", true);
        app->ToggleConnection();
    });
    EXPECT_EQ(FramesSent(), 1u) << "no read follows a cancelled attempt";
    EXPECT_EQ(Reports(), (std::vector<std::string>{"Поиск на Com1. Ждите!", "Отменено оператором"}))
        << "nothing is said of an instrument that was not waited for";
    EXPECT_EQ(controls.status(4), "Отменено оператором");
    EXPECT_FALSE(instrument.HasState(stConnected));
    EXPECT_EQ(instrument.GetPort(), 0);
    EXPECT_EQ(controls.text("ConnectCom"), "Подключить");

    // The next operation runs as if nothing had happened.
    Connect();
}

TEST_F(CancelTest, AReadStopsAtTheBlockItWaitedFor) {
    Connect();
    const std::size_t reports = Reports().size();
    const Image before = instrument.ED;
    controls.readM.clear();
    CancelAtFrame(3);
    RunCancelled([this] { app->ReadConfiguration(); });
    EXPECT_EQ(FramesSent(), sentBeforeEnd);
    EXPECT_EQ(controls.readM, (std::vector<int>{0, 12, 25, 37, 0})) << "the bar is emptied after the cancel";
    EXPECT_EQ(ReportsSince(reports),
              (std::vector<std::string>{"Чтение конфигурации в компьютер!!!", "Прибор не подключен",
                                        "Отменено оператором"}));
    EXPECT_FALSE(instrument.HasState(stConfigRead));
    EXPECT_TRUE(instrument.HasState(stConnected)) << "a failed read does not disconnect";
    EXPECT_EQ(instrument.ED, before) << "ED and the window stay as they were";
}

// "Запись": the range that was cancelled is the last frame sent, nothing is committed, EE keeps
// what the instrument held, and the edits stay in their recovery file.
TEST_F(CancelTest, AWriteCommitsNothingAndKeepsItsRecoveryFile) {
    Connect();
    instrument.ED[12] = static_cast<uint8_t>(instrument.ED[12] ^ 1);  // an edit, as a list pick makes
    const Image held = instrument.EE;
    const std::size_t frames = FramesSent();
    CancelAtFrame(0);
    RunCancelled([this] { app->WriteEdited(); });
    ASSERT_EQ(FramesSent(), frames + 1) << "only the first range went out";
    EXPECT_EQ(Frame(frames)[1], 0x10);
    for (std::size_t i = frames; i < FramesSent(); ++i) {
        EXPECT_FALSE(Frame(i)[1] == 0x06 && Frame(i)[3] == RegCommit) << "committed: " << test::Hex(Frame(i));
    }
    EXPECT_EQ(instrument.EE, held);
    EXPECT_TRUE(app->files.HasUnwrittenEdits());
    const std::filesystem::path kept = app->files.UnwrittenFile();
    ASSERT_FALSE(kept.empty());
    EXPECT_TRUE(std::filesystem::exists(kept)) << kept;
    const std::vector<std::string> reports = Reports();
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports[reports.size() - 3], "Ошибка записи конфигурации!");
    EXPECT_EQ(reports.back(), "Отменено оператором");
    std::filesystem::remove(kept);
}

// A cancelled "Зав. уст." is a failed factory write: nothing after its first range goes out, and
// the window stays with the instrument at its own address and speed.
TEST_F(CancelTest, EveryLaterExchangeOfTheOperationFailsWithoutSending) {
    Connect();
    const std::size_t frames = FramesSent();
    CancelAtFrame(0);
    RunCancelled([this] { app->WriteFactoryConfiguration(); });
    EXPECT_EQ(FramesSent(), frames + 1) << "the factory write's first range only";
    EXPECT_TRUE(instrument.HasState(stConnected));
    const std::vector<std::string> reports = Reports();
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports[reports.size() - 3], "Ошибка записи конфигурации!");
    EXPECT_EQ(reports[reports.size() - 2].rfind("Заводские установки не записаны", 0), 0u)
        << reports[reports.size() - 2];
    EXPECT_EQ(reports.back(), "Отменено оператором");
}

TEST_F(CancelTest, AScanStepCancelledStopsTheScan) {
    ASSERT_TRUE(app->OpenScan());
    controls.setChecked(ScanSpeedBox(3), true);  // 19200 alone
    controls.setText("ScanFrom", "5");
    controls.setText("ScanTo", "9");
    app->StartScan(test::ScanPlanOf(controls));
    ASSERT_TRUE(app->scan.Running());
    // Nothing answers at these addresses. Each step is an operation of its own, as each tick is;
    // the second one is cancelled.
    CancelAtFrame(1);
    RunCancelled([this] {
        app->ScanStep();
        EXPECT_FALSE(app->OperationEnded());
        app->ScanStep();
    });
    EXPECT_FALSE(app->scan.Running());
    EXPECT_EQ(FramesSent(), 2u);
    EXPECT_EQ(controls.status(4), "Отменено оператором");
    EXPECT_EQ(Reports().back(), "Отменено оператором");
    EXPECT_TRUE(Logged("Поиск остановлен"));
}

// Without a cancel the end of an operation changes nothing.
TEST_F(CancelTest, AnOperationNotCancelledEndsQuietly) {
    Connect();
    const std::size_t reports = Reports().size();
    EXPECT_FALSE(app->OperationEnded());
    EXPECT_EQ(Reports().size(), reports);
}

}  // namespace
}  // namespace vok
#endif
