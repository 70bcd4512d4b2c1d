// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The operator's cancel, driven on the configurator without any window: the simulated instrument
// on a pseudo-terminal goes silent at a chosen frame, and the cancel comes from a thread of its
// own once the exchange really waits for that frame's answer. The operation then ends as after
// that exchange's failure, every later exchange of it fails without sending, and the end of the
// operation reports "Отменено оператором" and lets the line run again.
#ifndef _WIN32
#include <atomic>
#include <cstdint>
#include <filesystem>

#include "app/sim_fixture.h"
#include "store/file_store.h"
#include "support/inside.h"
#include "support/scan_plan.h"
#include "support/thread_waits.h"

using vok::test::Inside;

namespace vok {
namespace {

using test::WhenWaiting;

class CancelTest : public test::SimFixture {
protected:
    // From frame `silentFrom` on (counted from now) the instrument answers nothing, and the
    // exchange of that frame is cancelled while it waits for the answer. With heard, only once
    // the instrument has taken the frame in: a cancel purges what the port has not sent yet, and
    // a loaded machine may not have let the simulator read it by then.
    void CancelAtFrame(std::size_t silentFrom, bool heard = true) {
        const std::size_t first = FramesSent();
        heardBefore = heard ? simulator.Stats().requests : NotWaitedFor;
        record->beforeWrite = [this, first, silentFrom](std::size_t index, const std::vector<uint8_t>&) {
            if (index - first == silentFrom) ChangeFaults([](sim::Faults& f) { f.noAnswer = true; });
            written = index + 1 - first;
        };
        target = silentFrom;
    }

    // Runs the operation with the cancel armed, then ends it as the window does; with
    // answersAgain the instrument answers again by then.
    void RunCancelled(const std::function<void()>& operation, bool answersAgain = false) {
        {
            WhenWaiting canceller(
                test::ThreadId(),
                [this] {
                    return written.load() > target &&
                           (heardBefore == NotWaitedFor || simulator.Stats().requests > heardBefore + target);
                },
                [this] { app->CancelExchange(); });
            operation();
            ASSERT_TRUE(canceller.Acted()) << "the operation never waited for the chosen answer";
        }
        sentBeforeEnd = FramesSent();
        if (answersAgain) ChangeFaults([](sim::Faults& f) { f.noAnswer = false; });
        EXPECT_TRUE(app->OperationEnded());
        EXPECT_FALSE(Inside(*app).port.Cancelled()) << "the cancel outlived its operation";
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
    static constexpr uint64_t NotWaitedFor = UINT64_MAX;
    uint64_t heardBefore = NotWaitedFor;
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
    EXPECT_FALSE(Inside(*app).session.shown.HasState(stConnected));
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
    EXPECT_FALSE(Inside(*app).session.shown.HasState(stConfigRead));
    EXPECT_TRUE(Inside(*app).session.shown.HasState(stConnected)) << "a failed read does not disconnect";
    EXPECT_EQ(instrument.ED, before) << "ED and the window stay as they were";
}

// "Запись" cancelled while the first range's answer was awaited: the range went out, so whether
// the instrument took it is not known. Nothing more of the write goes out, nothing is committed;
// once the operation has ended and the line runs again, the configuration is read back and the
// verdict said; the edits stay in their recovery file, for the instrument has them uncommitted.
TEST_F(CancelTest, AWriteCancelledAfterItsRangeWentOutIsReadBack) {
    Connect();
    instrument.ED[12] = static_cast<uint8_t>(instrument.ED[12] ^ 1);  // an edit, as a list pick makes
    const Image edited = instrument.ED;
    const std::size_t frames = FramesSent();
    CancelAtFrame(0);
    RunCancelled([this] { app->WriteEdited(); }, true);
    ASSERT_EQ(sentBeforeEnd, frames + 1) << "only the first range went out before the end";
    EXPECT_EQ(Frame(frames)[1], 0x10);
    ASSERT_EQ(FramesSent(), frames + 9) << "then the eight blocks of the read after it";
    for (std::size_t i = frames; i < FramesSent(); ++i) {
        EXPECT_FALSE(Frame(i)[1] == 0x06 && Frame(i)[3] == RegCommit) << "committed: " << test::Hex(Frame(i));
    }
    EXPECT_EQ(simulator.Stats().commits, 0u);
    EXPECT_EQ(simulator.GetMemory()[12], edited[12]) << "the range reached the instrument";
    EXPECT_EQ(instrument.EE[12], edited[12]) << "EE is what the instrument holds";
    EXPECT_EQ(instrument.ED, edited);
    EXPECT_TRUE(Inside(*app).files.HasUnwrittenEdits());
    const std::filesystem::path kept = Inside(*app).files.UnwrittenFile();
    ASSERT_FALSE(kept.empty());
    EXPECT_TRUE(std::filesystem::exists(kept)) << kept;
    const std::vector<std::string> reports = Reports();
    ASSERT_GE(reports.size(), 5u);
    EXPECT_EQ(reports[reports.size() - 5],
              "Прибор не ответил на запись первой части конфигурации: записана ли она, неизвестно");
    EXPECT_EQ(reports[reports.size() - 3], "Отменено оператором");
    EXPECT_EQ(reports[reports.size() - 2], "Проверка записи: чтение конфигурации из прибора");
    EXPECT_EQ(
        reports.back(),
        "Проверка чтением: в приборе новые значения, но запись не подтверждена; выполните «Запись» снова");
    std::filesystem::remove(kept);
}

// A cancelled "Зав. уст." whose first range went out: nothing after it goes out, the window stays
// with the instrument at its own address and speed, and the read after the end says what the
// instrument holds: part of the factory image, uncommitted.
TEST_F(CancelTest, EveryLaterExchangeOfTheOperationFailsWithoutSending) {
    Connect();
    const std::size_t frames = FramesSent();
    CancelAtFrame(0);
    RunCancelled([this] { app->WriteFactoryConfiguration(); }, true);
    EXPECT_EQ(sentBeforeEnd, frames + 1) << "the factory write's first range only";
    EXPECT_EQ(FramesSent(), frames + 9) << "then the read after the end";
    EXPECT_EQ(simulator.Stats().commits, 0u);
    EXPECT_TRUE(Inside(*app).session.shown.HasState(stConnected));
    const std::vector<std::string> reports = Reports();
    ASSERT_GE(reports.size(), 4u);
    EXPECT_EQ(reports[reports.size() - 4],
              "Прибор не ответил на запись первой части конфигурации: записана ли она, неизвестно");
    EXPECT_EQ(reports[reports.size() - 3], "Отменено оператором");
    EXPECT_EQ(reports.back().rfind("Проверка чтением: в приборе ни прежняя, ни новая конфигурация", 0), 0u)
        << reports.back();
}

TEST_F(CancelTest, AScanStepCancelledStopsTheScan) {
    ASSERT_TRUE(app->OpenScan());
    controls.setChecked(ScanSpeedBox(3), true);  // 19200 alone
    controls.setText("ScanFrom", "5");
    controls.setText("ScanTo", "9");
    app->StartScan(test::ScanPlanOf(controls));
    ASSERT_TRUE(Inside(*app).scan.Running());
    // Nothing answers at these addresses. Each step is an operation of its own, as each tick is;
    // the second one is cancelled.
    CancelAtFrame(1, false);  // nothing at these addresses hears anything
    RunCancelled([this] {
        app->ScanStep();
        EXPECT_FALSE(app->OperationEnded());
        app->ScanStep();
    });
    EXPECT_FALSE(Inside(*app).scan.Running());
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
