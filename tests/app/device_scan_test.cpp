// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The device scan over the real serial code against the simulator on a pseudo-terminal that, like
// a wire, is heard only at the instrument's own speed. Two instruments share the line: one with an
// accepted firmware at address 37, 9600 bit/s, and one at 35 whose firmware is too old.
// The scan and the instruments run on one line clock that skips the silences the scan listens
// to, so that no test sits through them in real time.
#include "app/device_scan.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/configurator.h"
#include "link/tcp_device.h"
#include "support/inside.h"
#include "support/pty_pair.h"
#include "support/scan_plan.h"
#include "support/sim_rig.h"
#include "support/skipping_clock.h"
#include "support/tcp_peer.h"
#include "view/report_line.h"

using vok::test::Inside;

namespace vok {
namespace {

constexpr int Index9600 = 2;
constexpr int Index19200 = 3;
constexpr int32_t RefusedVersion = 0x01500051;  // shown as v.00.81.0180
// The real wait of a skipping clock in the scan's tests: below its 95 ms of listening, or no
// wait of it would ever be skipped.
constexpr std::chrono::milliseconds SkipSlice{10};

class DeviceScanTest : public ::testing::Test, protected test::SimOnPty, protected test::ConfiguratorRig {
protected:
    DeviceScanTest() : SimOnPty(37, sim::DefaultVersion, Index9600), refused(35, RefusedVersion, Index9600) {}

    void SetUp() override {
        server.Attach(refused);
        PutOnClock(clock);
        sim::ServeOptions options;
        options.baud = 9600;
        options.matchSpeed = true;
        ASSERT_TRUE(Serve(options)) << server.Error();
        Build(Recorded(MakePlatformSerialDevice()));
        Inside(*app).port.Device().setClock(clock);
        app->Start({{Path(), "линия"}, {"/nonexistent/ttyUSB7", ""}});
        // The dialog as it opens first: every speed ticked, addresses 1 to 255.
        for (int index : ScanSpeedOrder) controls.setChecked(ScanSpeedBox(index), true);
        controls.setText("ScanFrom", "1");
        controls.setText("ScanTo", "255");
    }

    void TearDown() override {
        app.reset();
        server.Stop();
    }

    void OnlySpeeds(std::initializer_list<int> ticked) {
        for (int index : ScanSpeedOrder) controls.setChecked(ScanSpeedBox(index), false);
        for (int index : ticked) controls.setChecked(ScanSpeedBox(index), true);
    }
    void Range(int from, int to) {
        controls.setText("ScanFrom", std::to_string(from));
        controls.setText("ScanTo", std::to_string(to));
    }

    // The dialog's timer as the event loop runs it: one tick after another while it runs. A
    // tick makes one request at most (none while the line is listened to at the end of a speed);
    // the requests made.
    int RunScan(int atMost = 20000) {
        int ticks = 0;
        int requests = 0;
        while (controls.timerActive("ScanTimer") && ticks < atMost) {
            const std::size_t before = record->frames.size();
            app->ScanStep();
            EXPECT_LE(record->frames.size(), before + 1) << "tick " << ticks;
            requests += static_cast<int>(record->frames.size() - before);
            ++ticks;
        }
        return requests;
    }

    sim::Simulator& found = simulator;
    sim::Simulator refused;
    test::SkippingClock clock{SkipSlice};  // the line's and the instruments'
};

TEST_F(DeviceScanTest, FindsTheInstrumentAtItsAddressAndSpeedAndConnectsWithThem) {
    ASSERT_TRUE(app->OpenScan());
    EXPECT_EQ(controls.items["ScanPort"], controls.items["SetCom"]);
    EXPECT_EQ(controls.index("ScanPort"), 0);
    OnlySpeeds({Index19200, Index9600});
    Range(36, 40);
    app->StartScan(test::ScanPlanOf(controls));
    EXPECT_TRUE(controls.timerActive("ScanTimer"));
    EXPECT_EQ(controls.timers["ScanTimer"], 0);  // the next step as soon as the window is idle
    EXPECT_TRUE(record->frames.empty());         // the first step is the first tick's
    EXPECT_FALSE(controls.enabled("ScanStart"));
    EXPECT_TRUE(controls.enabled("ScanStop"));

    // 19200 first: five addresses unanswered; then 9600: all five again, to the end of the range.
    EXPECT_EQ(RunScan(), 10);
    EXPECT_EQ(controls.text("ScanState"), "Поиск окончен: найдено приборов: 1");
    EXPECT_TRUE(Logged("Поиск прибора на Com1"));
    EXPECT_TRUE(Logged("Прибор найден: адрес 37, скорость 9600"));
    EXPECT_EQ(controls.log.back(), "Поиск окончен: найдено приборов: 1");
    EXPECT_EQ(controls.items["ScanFound"], std::vector<std::string>{"Адрес 37, 9600 бит/с, v.00.03.0191"});
    EXPECT_EQ(controls.position("ScanProgress"), 100);
    EXPECT_FALSE(Inside(*app).port.IsOpen());
    EXPECT_TRUE(controls.enabled("ScanConnect"));
    EXPECT_TRUE(controls.enabled("ScanStart"));
    EXPECT_FALSE(controls.enabled("ScanStop"));

    // One opening per speed, with the short time-outs; only version reads, each at its address.
    ASSERT_EQ(record->openings.size(), 2u);
    EXPECT_EQ(record->openings[0].baud, 19200u);
    EXPECT_EQ(record->openings[1].baud, 9600u);
    for (const auto& opening : record->openings) EXPECT_EQ(opening.timeouts.readTotalConstant, 50u);
    const std::vector<int> asked{36, 37, 38, 39, 40, 36, 37, 38, 39, 40};
    ASSERT_EQ(record->frames.size(), asked.size());
    for (std::size_t i = 0; i < asked.size(); ++i) {
        // read 2 registers from 0x005e
        const std::vector<uint8_t> request{static_cast<uint8_t>(asked[i]), 0x03, 0x00, 0x5E, 0x00, 0x02};
        EXPECT_EQ(std::vector<uint8_t>(record->frames[i].begin(), record->frames[i].begin() + 6), request)
            << i;
    }

    // Nothing is picked until "Подключить"; then as the operator's own picks: address and
    // speed, and the instrument record follows the address.
    EXPECT_EQ(controls.text("DevAdr"), "1");
    const auto sent = record->frames.size();
    app->ConnectFound(0);
    EXPECT_EQ(controls.text("DevAdr"), "37");
    EXPECT_EQ(controls.text("DevSpd"), "9600");
    EXPECT_EQ(Inside(*app).session.Address(), 37);
    EXPECT_EQ(instrument.ED[9], 37);
    EXPECT_EQ(Inside(*app).connection.SelectedPort, 1);
    ASSERT_TRUE(Inside(*app).session.shown.HasState(stConnected | stConfigRead)) << controls.log.back();
    EXPECT_TRUE(controls.down("ConnectCom"));
    EXPECT_EQ(record->openings.back().baud, 9600u);
    EXPECT_EQ(record->openings.back().timeouts.readTotalConstant, NormalTimeouts.readTotalConstant);
    EXPECT_EQ(record->frames[sent][0], 37);
    EXPECT_EQ(found.Stats().configReads, 8u);
    EXPECT_EQ(found.Stats().configWrites + found.Stats().commits + refused.Stats().configWrites, 0u);
}

TEST_F(DeviceScanTest, ARefusedFirmwareIsReportedAndPassedOver) {
    const int32_t version = instrument.Version;
    ASSERT_TRUE(app->OpenScan());
    OnlySpeeds({Index9600});
    Range(34, 40);
    app->StartScan(test::ScanPlanOf(controls));
    EXPECT_EQ(RunScan(), 7);
    EXPECT_TRUE(Logged("Адрес 35, 9600 бит/с: версия прибора v.00.81.0180 устарела"));
    EXPECT_EQ(controls.text("ScanState"), "Поиск окончен: найдено приборов: 1");
    EXPECT_EQ(controls.items["ScanFound"].size(), 1u);
    EXPECT_TRUE(controls.messages.empty());  // no box in the middle of a scan
    EXPECT_EQ(instrument.Version, version);  // the refused one left no trace
    EXPECT_EQ(refused.Stats().requests, 1u);
}

TEST_F(DeviceScanTest, StopInTheMiddleEndsTheScanWhereItWas) {
    ASSERT_TRUE(app->OpenScan());
    app->StartScan(test::ScanPlanOf(controls));
    for (int i = 0; i < 5; ++i) app->ScanStep();
    app->StopScan();
    EXPECT_FALSE(controls.timerActive("ScanTimer"));
    EXPECT_FALSE(Inside(*app).port.IsOpen());
    EXPECT_EQ(controls.text("ScanState"), "Поиск остановлен: адрес 5, 19200 бит/с");
    EXPECT_EQ(controls.log.back(), "Поиск остановлен");
    EXPECT_EQ(controls.position("ScanProgress"), 5 * 100 / (7 * 255));
    EXPECT_TRUE(controls.enabled("ScanStart"));
    EXPECT_FALSE(controls.enabled("ScanStop"));
    EXPECT_FALSE(controls.enabled("ScanConnect"));
    // A tick already queued does nothing; the operator's address and speed are untouched.
    app->ScanStep();
    EXPECT_EQ(record->frames.size(), 5u);
    EXPECT_EQ(controls.text("DevAdr"), "1");
    EXPECT_EQ(controls.text("DevSpd"), "19200");
    app->ConnectFound(0);
    EXPECT_EQ(record->openings.size(), 1u);
}

TEST_F(DeviceScanTest, ClosingTheDialogStopsTheScan) {
    ASSERT_TRUE(app->OpenScan());
    app->StartScan(test::ScanPlanOf(controls));
    app->ScanStep();
    app->CloseScan();
    EXPECT_FALSE(controls.timerActive("ScanTimer"));
    EXPECT_FALSE(Inside(*app).port.IsOpen());
    EXPECT_FALSE(Inside(*app).scan.Running());
}

TEST_F(DeviceScanTest, AScanWithThePortMissingSaysSoAndDoesNotStart) {
    ASSERT_TRUE(app->OpenScan());
    controls.setIndex("ScanPort", 1);
    app->StartScan(test::ScanPlanOf(controls));
    EXPECT_FALSE(controls.timerActive("ScanTimer"));
    EXPECT_EQ(controls.text("ScanState"), "Порт Com2 (/nonexistent/ttyUSB7) не найден");
    EXPECT_EQ(controls.log.back(), "Порт Com2 (/nonexistent/ttyUSB7) не найден");
    EXPECT_EQ(controls.beeps, 1);
    EXPECT_TRUE(controls.enabled("ScanStart"));
    EXPECT_TRUE(record->frames.empty());
}

// A tcp:// port whose far end closes at the first request: the loss is reported and the scan ends
// there rather than running through the rest on a dead line.
TEST_F(DeviceScanTest, ALostDeviceEndsTheScan) {
    test::TcpPeer peer(
        {{8, {}, std::chrono::milliseconds(0), 0, std::chrono::milliseconds(0), test::TcpPeer::End::Close}});
    app.reset();  // this scan has a core of its own, on the TCP line
    auto line = std::make_unique<Configurator>(instrument, controls, controls,
                                               MakeLineDevice(MakePlatformSerialDevice()));
    line->Start({{peer.name(), ""}});
    ASSERT_TRUE(line->OpenScan());
    line->StartScan(test::ScanPlanOf(controls));
    int ticks = 0;
    while (controls.timerActive("ScanTimer") && ticks < 10) {
        line->ScanStep();
        ++ticks;
    }
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(controls.text("ScanState"), "Связь с прибором потеряна");
    EXPECT_FALSE(Inside(*line).port.IsOpen());
    EXPECT_TRUE(controls.enabled("ScanStart"));
    EXPECT_TRUE(controls.enabled("ScanDevices"));
}

// On a clock that skips the silence, in slices shorter than the scan's own listening.
TEST_F(DeviceScanTest, NothingAnsweringEndsWithNoInstrument) {
    ASSERT_TRUE(app->OpenScan());
    OnlySpeeds({Index19200});
    Range(3, 1);  // either way round
    const auto start = clock.Now();
    app->StartScan(test::ScanPlanOf(controls));
    EXPECT_EQ(RunScan(), 3);
    // The line was left quiet for the whole reply time-out after the requests.
    EXPECT_GE(clock.Now() - start, ScanQuiet);
    EXPECT_GT(clock.Skipped(), ScanQuiet / 2) << "waited in real time";
    EXPECT_EQ(controls.text("ScanState"), "Прибор на Com1 не найден");
    EXPECT_EQ(controls.position("ScanProgress"), 100);
    EXPECT_FALSE(Inside(*app).port.IsOpen());
    EXPECT_FALSE(controls.enabled("ScanConnect"));
    EXPECT_EQ(controls.text("DevAdr"), "1");
}

// A line that never goes quiet (a byte of noise every 20 ms) does not hold the scan for ever: it
// is left twice the reply time-out after the last request. On a clock that skips what the noise
// leaves silent.
TEST_F(DeviceScanTest, ALineThatNeverGoesQuietEndsTheScan) {
    test::SkippingClock noisyClock(SkipSlice);
    test::PtyPair noisy;
    std::atomic<bool> stop{false};
    std::thread noise([&] {
        while (!stop) {
            noisy.send({0x00});
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    app.reset();  // this scan has a core of its own, on the noisy line
    auto line = std::make_unique<Configurator>(instrument, controls, controls, MakePlatformSerialDevice());
    Inside(*line).port.Device().setClock(noisyClock);
    line->Start({{noisy.slavePath(), ""}});
    ASSERT_TRUE(line->OpenScan());
    OnlySpeeds({Index19200});
    Range(1, 2);
    const auto start = noisyClock.Now();
    line->StartScan(test::ScanPlanOf(controls));
    for (int ticks = 0; ticks < 400 && controls.timerActive("ScanTimer"); ++ticks) line->ScanStep();
    EXPECT_FALSE(controls.timerActive("ScanTimer"));
    EXPECT_GE(noisyClock.Now() - start, 2 * ScanQuiet);
    EXPECT_EQ(controls.text("ScanState"), "Прибор на Com1 не найден");
    EXPECT_EQ(Inside(*line).scan.Asked(), 2u);
    line.reset();
    stop = true;
    noise.join();
}

TEST_F(DeviceScanTest, NoSpeedTickedStartsNothing) {
    ASSERT_TRUE(app->OpenScan());
    OnlySpeeds({});
    app->StartScan(test::ScanPlanOf(controls));
    EXPECT_EQ(controls.text("ScanState"), "Отметьте хотя бы одну скорость");
    EXPECT_FALSE(controls.timerActive("ScanTimer"));
    EXPECT_TRUE(record->openings.empty());
}

// The scan needs the port to itself: not while the link test holds it or an instrument is connected.
TEST_F(DeviceScanTest, NoScanWhileThePortIsHeld) {
    EXPECT_TRUE(controls.enabled("ScanDevices"));
    app->ToggleLinkTest();
    ASSERT_TRUE(Inside(*app).session.shown.HasState(stLinkTest));
    EXPECT_FALSE(controls.enabled("ScanDevices"));
    EXPECT_FALSE(app->OpenScan());
    app->StartScan(test::ScanPlanOf(controls));
    EXPECT_FALSE(controls.timerActive("ScanTimer"));
    app->ToggleLinkTest();
    EXPECT_TRUE(controls.enabled("ScanDevices"));

    controls.setIndex("DevAdr", 36);
    app->ChooseAddress(static_cast<uint8_t>(controls.index("DevAdr") + 1));
    controls.setIndex("DevSpd", Index9600);
    app->ChooseSpeed(controls.index("DevSpd"));
    app->ToggleConnection();
    ASSERT_TRUE(Inside(*app).session.shown.HasState(stConnected));
    EXPECT_FALSE(controls.enabled("ScanDevices"));
    EXPECT_FALSE(app->OpenScan());
}

// Three instruments on one line at 19200 bit/s: one that answers at once (address 3), one 150 ms
// after a request (5) and one after 1000 ms (8), each answering at its own address. The slow ones'
// answers come while later addresses are asked; their delays run on the line's clock, which skips
// the silences.
class ThreeInstrumentsTest : public ::testing::Test,
                             protected test::SimOnPty,
                             protected test::ConfiguratorRig {
protected:
    ThreeInstrumentsTest() : SimOnPty(3), slow(AddInstrument(5)), slowest(AddInstrument(8)) {}

    void SetUp() override {
        sim::Faults faults;
        faults.turnaroundMs = 150;
        slow.SetFaults(faults);
        faults.turnaroundMs = 1000;
        slowest.SetFaults(faults);
        PutOnClock(clock);
        ASSERT_TRUE(Serve()) << server.Error();
        Build(Recorded(MakePlatformSerialDevice()));
        Inside(*app).port.Device().setClock(clock);
        app->Start(Ports("линия"));
        ASSERT_TRUE(app->OpenScan());
        controls.setChecked(ScanSpeedBox(Index19200), true);
        controls.setText("ScanFrom", "1");
        controls.setText("ScanTo", "10");
    }

    void TearDown() override {
        app.reset();
        server.Stop();
    }

    // Ticks until the scan has made this many requests in all, or has ended.
    void TicksUntilRequests(std::size_t requests) {
        while (controls.timerActive("ScanTimer") && record->frames.size() < requests) app->ScanStep();
    }
    void RunToEnd() {
        while (controls.timerActive("ScanTimer")) app->ScanStep();
    }
    std::vector<int> Addresses() const {
        std::vector<int> found;
        for (const auto& f : Inside(*app).scan.FoundList()) found.push_back(f.address);
        return found;
    }
    static bool StartsWith(const std::string& text, std::string_view prefix) {
        return text.rfind(prefix, 0) == 0;
    }

    sim::Simulator& quick = simulator;
    sim::Simulator& slow;
    sim::Simulator& slowest;
    test::SkippingClock clock{SkipSlice};  // the line's and the instruments'
};

TEST_F(ThreeInstrumentsTest, ListsAllThreeWithTheSlowOnesAtTheirOwnAddressesAndConnectsToTheSecond) {
    app->StartScan(test::ScanPlanOf(controls));
    RunToEnd();
    // Every address asked once, to the end of the range, and each answer counted for its sender.
    ASSERT_EQ(record->frames.size(), 10u);
    EXPECT_EQ(Addresses(), (std::vector<int>{3, 5, 8}));
    EXPECT_EQ(controls.text("ScanState"), "Поиск окончен: найдено приборов: 3");
    const auto& found = Inside(*app).scan.FoundList();
    EXPECT_FALSE(found[0].slow);
    EXPECT_TRUE(found[1].slow);
    EXPECT_GE(found[1].delayMs, 150);
    EXPECT_LT(found[1].delayMs, 1000);
    EXPECT_TRUE(found[2].slow);
    EXPECT_GE(found[2].delayMs, 1000);
    const std::vector<std::string>& rows = controls.items["ScanFound"];
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "Адрес 3, 19200 бит/с, v.00.03.0191");
    EXPECT_EQ(rows[1],
              FormatLine("Адрес 5, 19200 бит/с, v.00.03.0191, отвечает медленно: %d мс", found[1].delayMs));
    EXPECT_TRUE(StartsWith(rows[2], "Адрес 8, 19200 бит/с, v.00.03.0191, отвечает медленно: ")) << rows[2];
    EXPECT_EQ(slowest.Stats().requests, 1u);  // heard late, not asked again
    EXPECT_TRUE(controls.enabled("ScanConnect"));
    EXPECT_GT(clock.Skipped(), ScanQuiet / 2) << "waited in real time";

    // The second row: the one at 5.
    controls.setIndex("ScanFound", 1);
    const std::size_t sent = record->frames.size();
    app->ConnectFound(controls.index("ScanFound"));
    ASSERT_TRUE(Inside(*app).session.shown.HasState(stConnected | stConfigRead)) << controls.log.back();
    EXPECT_EQ(controls.text("DevAdr"), "5");
    EXPECT_EQ(Inside(*app).session.Address(), 5);
    for (std::size_t i = sent; i < record->frames.size(); ++i) EXPECT_EQ(record->frames[i][0], 5) << i;
    EXPECT_EQ(slow.Stats().configReads, 8u);
}

TEST_F(ThreeInstrumentsTest, StartAfterStopGoesOnAndRestartBeginsAgain) {
    app->StartScan(test::ScanPlanOf(controls));
    TicksUntilRequests(4);
    app->StopScan();
    EXPECT_EQ(controls.text("ScanState"), "Поиск остановлен: адрес 4, 19200 бит/с");
    EXPECT_EQ(Addresses(), std::vector<int>{3});
    EXPECT_TRUE(controls.enabled("ScanRestart"));
    EXPECT_TRUE(controls.enabled("ScanConnect"));

    // "Пуск": on with the found one kept, from the first address whose answer was still due at
    // the stop (1: the port closed with it), so from 1 to the end, 3 passed over.
    app->StartScan(test::ScanPlanOf(controls));
    EXPECT_TRUE(controls.timerActive("ScanTimer"));
    EXPECT_FALSE(controls.enabled("ScanRestart"));
    TicksUntilRequests(5);
    EXPECT_EQ(record->frames[4][0], 1);
    RunToEnd();
    EXPECT_EQ(record->frames.size(), 13u);
    EXPECT_EQ(Addresses(), (std::vector<int>{3, 5, 8}));
    EXPECT_EQ(controls.position("ScanProgress"), 100);

    // "Сначала" after a stop: the list empties and address 1 is asked again.
    app->StartScan(test::ScanPlanOf(controls));  // the scan had ended: "Пуск" begins too
    TicksUntilRequests(15);
    EXPECT_EQ(record->frames[13][0], 1);
    EXPECT_EQ(Addresses(), std::vector<int>{});
    app->StopScan();
    app->RestartScan(test::ScanPlanOf(controls));
    EXPECT_TRUE(controls.items["ScanFound"].empty());
    TicksUntilRequests(16);
    EXPECT_EQ(record->frames[15][0], 1);
    app->StopScan();
}

// Stopped just after the slowest was asked: its answer is still to come when "Подключить" is
// clicked for the first one, and must not be taken for an answer of the connection's.
TEST_F(ThreeInstrumentsTest, ALateAnswerDoesNotShiftTheConnectionsReads) {
    app->StartScan(test::ScanPlanOf(controls));
    TicksUntilRequests(8);
    app->StopScan();
    ASSERT_EQ(Addresses(), (std::vector<int>{3, 5}));
    const std::size_t sent = record->frames.size();
    app->ConnectFound(0);
    ASSERT_TRUE(Inside(*app).session.shown.HasState(stConnected | stConfigRead)) << controls.log.back();
    EXPECT_EQ(Inside(*app).session.Address(), 3);
    EXPECT_EQ(quick.Stats().configReads, 8u);
    for (std::size_t i = sent; i < record->frames.size(); ++i) EXPECT_EQ(record->frames[i][0], 3) << i;
    // Reads go on until the late answer has been sent (it was before the connection opened, when
    // the line was left quiet): each answered by its own instrument, none one behind.
    for (int reads = 0; reads < 100 && slowest.Stats().answersSent == 0; ++reads) {
        app->ReadConfiguration();
        ASSERT_TRUE(Inside(*app).session.shown.HasState(stConnected)) << controls.log.back();
    }
    EXPECT_EQ(slowest.Stats().answersSent, 1u);
    const uint64_t reads = quick.Stats().configReads;
    app->ReadConfiguration();
    EXPECT_TRUE(Inside(*app).session.shown.HasState(stConnected)) << controls.log.back();
    EXPECT_EQ(quick.Stats().configReads, reads + 8);
}

}  // namespace
}  // namespace vok
