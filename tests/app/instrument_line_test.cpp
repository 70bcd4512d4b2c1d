// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The line of instruments against several simulated instruments on one pseudo-terminal, through
// the real serial code: each instrument's file, comparison and write are its own (every
// simulator's memory is looked at), a silent or lying instrument fails its own row while the rest
// go on or are stopped as chosen, a cancel ends the run where it is, and a factory-fresh
// instrument gets its address only when it is alone at address 1.
#include "app/instrument_line.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include "app/batch_runner.h"
#include "app/configuration_file.h"
#include "app/session.h"
#include "configured_image.h"
#include "store/file_store.h"
#include "support/scoped_state.h"
#include "support/sim_on_pty.h"
#include "support/text_files.h"

namespace vok {
namespace {

namespace fs = std::filesystem;

using test::ReadText;
using test::Replaced;
using test::WriteText;

constexpr std::size_t SetPoint1 = 216;  // sCh1 in the 32-bit layout

// Three instruments at 3, 5 and 7 on one line, 19200 bit/s, tagged TE-103, TE-105, TE-107.
class LineTest : public ::testing::Test, protected test::SimOnPty {
protected:
    LineTest() : SimOnPty(3) {
        server.Attach(five);
        server.Attach(seven);
    }
    void SetUp() override {
        ASSERT_TRUE(Serve()) << server.Error();
        line.port = server.Path();
        line.shortTimeouts = true;
        for (const uint8_t address : {uint8_t{3}, uint8_t{5}, uint8_t{7}}) {
            LineInstrument in;
            in.plan = {"TE-10" + std::to_string(address), address, 3, {}};
            line.instruments.push_back(in);
        }
    }
    void TearDown() override { server.Stop(); }

    sim::Simulator& Sim(std::size_t row) { return row == 0 ? simulator : row == 1 ? five : seven; }
    // The configuration of instrument 3 with its first set point changed: the reference.
    fs::path Reference(const char* setPoint = "300.0") {
        const fs::path saved = folder / "three.vokcfg.json";
        EXPECT_EQ(BatchRunner(BatchLink{server.Path(), 3, 3, true}).Save(saved).status, exit_status::Ok);
        const fs::path reference = folder / "reference.vokcfg.json";
        WriteText(reference, Replaced(ReadText(saved), "\"sCh1\": \"250.0\"",
                                      std::string("\"sCh1\": \"") + setPoint + "\""));
        return reference;
    }
    std::vector<InstrumentState> States() const {
        std::vector<InstrumentState> states;
        for (const LineInstrument& in : line.instruments) states.push_back(in.state);
        return states;
    }

    sim::Simulator five{5};
    sim::Simulator seven{7};
    InstrumentLine line{MakePlatformSerialDevice()};
    const test::TempFolder temp{"vok-line"};
    const fs::path folder = temp.path();
    const std::vector<std::size_t> all{0, 1, 2};
};

TEST_F(LineTest, SaveKeepsEachInstrumentInItsOwnFile) {
    five.SetVersion(0x015B0004);
    ASSERT_EQ(line.Save(all, folder / "saved"), exit_status::Ok);
    for (std::size_t row = 0; row < 3; ++row) {
        const LineInstrument& in = line.instruments[row];
        EXPECT_EQ(in.state, InstrumentState::Done) << in.result;
        ASSERT_TRUE(fs::is_regular_file(in.saved)) << in.result;
        EXPECT_EQ(in.saved.parent_path(), folder / "saved");
        EXPECT_EQ(PathText(in.saved.filename())
                      .rfind(in.plan.tag + "_адрес-" + std::to_string(in.plan.address) + "_", 0),
                  0u);
        const ParsedConfiguration file = ParseConfigurationText(ReadText(in.saved));
        ASSERT_TRUE(file.ok) << file.problem;
        // The file holds that instrument's own memory, not the one before it.
        EXPECT_EQ(file.image[sim::AddressOffset], in.plan.address);
        EXPECT_EQ(in.firmware, row == 1 ? "v.01.91.0004" : "v.01.91.0003");
        EXPECT_NE(in.result.find("сохранена в файл"), std::string::npos) << in.result;
    }
    // The line leaves its port free: another program's connection gets it.
    const BatchResult after =
        BatchRunner(BatchLink{server.Path(), 3, 3, true}).Save(folder / "after.vokcfg.json");
    EXPECT_EQ(after.status, exit_status::Ok) << after.error;
}

TEST_F(LineTest, CompareNamesTheInstrumentThatDiffers) {
    const fs::path reference = Reference();
    // Instrument 5 holds the reference's set point already; 3 and 7 do not.
    sim::Memory memory = five.GetMemory();
    const int32_t value = 3000;  // 300.0 in tenths
    for (int b = 0; b < 4; ++b) memory[SetPoint1 + b] = static_cast<uint8_t>(value >> (8 * b));
    five.SetMemory(memory);
    EXPECT_EQ(line.Compare(all, reference), exit_status::Different);
    EXPECT_EQ(States(),
              (std::vector{InstrumentState::Different, InstrumentState::Done, InstrumentState::Different}));
    ASSERT_EQ(line.instruments[0].details.size(), 1u);
    EXPECT_NE(line.instruments[0].details[0].find("в приборе 250.0, в файле 300.0"), std::string::npos)
        << line.instruments[0].details[0];
    EXPECT_EQ(line.instruments[1].result, "Конфигурации совпадают");
    for (std::size_t row = 0; row < 3; ++row) EXPECT_EQ(Sim(row).Stats().configWrites, 0u);
}

TEST_F(LineTest, WriteGivesEachTheReferenceAtItsOwnAddressAndSpeed) {
    const fs::path reference = Reference();
    line.instruments[2].plan.speedIndex = 3;
    EXPECT_EQ(line.Write({1, 2}, reference), exit_status::Ok);
    EXPECT_EQ(Sim(0).Stats().configWrites, 0u);  // not selected: never written
    for (std::size_t row : {1, 2}) {
        const LineInstrument& in = line.instruments[row];
        EXPECT_EQ(in.state, InstrumentState::Done) << in.result;
        EXPECT_NE(in.result.find("записана в прибор"), std::string::npos) << in.result;
        const sim::Memory memory = Sim(row).GetMemory();
        EXPECT_EQ(memory[sim::AddressOffset], in.plan.address);
        EXPECT_EQ(memory[sim::SpeedOffset], 3);
        EXPECT_EQ(Sim(row).Address(), in.plan.address);
        EXPECT_EQ(memory[SetPoint1] | memory[SetPoint1 + 1] << 8, 3000);
    }
}

TEST_F(LineTest, EachItsOwnReferenceRelativeToTheLineFile) {
    const fs::path reference = Reference("420.0");
    line.file = folder / "cabinet.vokline.json";
    line.instruments[1].plan.reference = "reference.vokcfg.json";
    EXPECT_EQ(line.Write({1}), exit_status::Ok) << line.instruments[1].result;
    const sim::Memory memory = five.GetMemory();
    EXPECT_EQ(memory[SetPoint1] | memory[SetPoint1 + 1] << 8, 4200);
    // Without a reference nothing is sent to it.
    EXPECT_EQ(line.Write({2}), exit_status::NoFile);
    EXPECT_EQ(seven.Stats().requests, 0u);
}

// A faulty instrument in the middle: its row fails, the others are written or not as chosen, and
// nothing meant for it reaches another.
struct FaultCase {
    const char* name;
    std::function<void(sim::Faults&)> fault;
    OnFailure onFailure;
    InstrumentState last;  // of the instrument after the faulty one
};

class FaultyInstrument : public LineTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultyInstrument, FailsItsOwnRowOnly) {
    const fs::path reference = Reference();
    sim::Faults faults = five.GetFaults();
    GetParam().fault(faults);
    five.SetFaults(faults);
    const int status = line.Write(all, reference, GetParam().onFailure);
    EXPECT_GT(status, exit_status::Different);
    EXPECT_EQ(States(), (std::vector{InstrumentState::Done, InstrumentState::Failed, GetParam().last}));
    EXPECT_FALSE(line.instruments[1].result.empty());
    EXPECT_EQ(five.Stats().commits, 0u);
    EXPECT_EQ(seven.Stats().commits, GetParam().last == InstrumentState::Done ? 1u : 0u);
    if (GetParam().last == InstrumentState::Skipped) {
        EXPECT_EQ(seven.Stats().requests, 0u);
        EXPECT_NE(line.instruments[2].result.find("TE-105"), std::string::npos) << line.instruments[2].result;
    }
    for (std::size_t row = 0; row < 3; ++row) {
        EXPECT_EQ(Sim(row).Address(), line.instruments[row].plan.address);
        EXPECT_EQ(Sim(row).GetMemory()[sim::AddressOffset], line.instruments[row].plan.address);
    }
}

INSTANTIATE_TEST_SUITE_P(Line, FaultyInstrument,
                         ::testing::Values(FaultCase{"SilentGoesOn",
                                                     [](sim::Faults& f) { f.noAnswer = true; },
                                                     OnFailure::GoOn, InstrumentState::Done},
                                           FaultCase{"SilentStops", [](sim::Faults& f) { f.noAnswer = true; },
                                                     OnFailure::Stop, InstrumentState::Skipped},
                                           FaultCase{"LyingGoesOn", [](sim::Faults& f) { f.function = 0x10; },
                                                     OnFailure::GoOn, InstrumentState::Done},
                                           FaultCase{"LyingStops", [](sim::Faults& f) { f.longBy = 2; },
                                                     OnFailure::Stop, InstrumentState::Skipped}),
                         [](const auto& at) { return std::string(at.param.name); });

TEST_F(LineTest, CancelEndsTheRunWhereItIs) {
    five.SetFaults([] {
        sim::Faults f;
        f.turnaroundMs = 300;
        return f;
    }());
    std::thread canceller;
    line.changed = [&](std::size_t row) {
        if (row == 1 && line.instruments[1].state == InstrumentState::Running) {
            canceller = std::thread([&] {
                while (five.Stats().requests == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                line.Cancel();
            });
        }
    };
    line.Save(all, folder);
    canceller.join();
    EXPECT_EQ(States(),
              (std::vector{InstrumentState::Done, InstrumentState::Cancelled, InstrumentState::Skipped}));
    EXPECT_EQ(line.instruments[1].result, "Отменено оператором");
    EXPECT_EQ(seven.Stats().requests, 0u);
    // The cancel ends with its run: the next one talks again.
    line.changed = nullptr;
    EXPECT_EQ(line.Save({2}, folder), exit_status::Ok) << line.instruments[2].result;
}

TEST_F(LineTest, CancelEndsMeasuringInTheMiddleOfARound) {
    ASSERT_TRUE(line.StartMeasuring(all));
    five.SetFaults([] {
        sim::Faults f;
        f.turnaroundMs = 300;
        return f;
    }());
    const uint64_t fiveBefore = five.Stats().requests, sevenBefore = seven.Stats().requests;
    std::thread canceller([&] {
        while (five.Stats().requests == fiveBefore) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        line.Cancel();
    });
    line.MeasureRound();
    canceller.join();
    EXPECT_FALSE(line.Measuring());
    EXPECT_EQ(seven.Stats().requests, sevenBefore);  // its poll of the round was not begun
    // The line is quiet again: the slow answer reaches no later request.
    EXPECT_EQ(line.Save({2}, folder), exit_status::Ok) << line.instruments[2].result;
}

TEST_F(LineTest, NewAddressMovesTheFreshInstrumentAndAddsIt) {
    // A line of its own: a fresh instrument at address 1 beside TE-105.
    test::SimOnPty single(1);
    server.Stop();
    single.server.Attach(five);
    ASSERT_TRUE(single.Serve()) << single.server.Error();
    line.port = single.Path();
    line.instruments.erase(line.instruments.begin());
    line.instruments.erase(line.instruments.begin() + 1);  // TE-105 stays
    const InstrumentLine::NewAddress given = line.GiveAddress(9, 4, "TE-109", 1);
    EXPECT_EQ(given.status, exit_status::Ok) << given.result;
    EXPECT_EQ(single.simulator.Address(), 9);
    EXPECT_EQ(single.simulator.SpeedIndex(), 4);
    EXPECT_EQ(five.Address(), 5);
    EXPECT_EQ(five.Stats().configWrites, 0u);
    ASSERT_EQ(line.instruments.size(), 2u);
    EXPECT_EQ(line.instruments[1].plan.tag, "TE-109");
    EXPECT_EQ(line.instruments[1].plan.address, 9);
    EXPECT_EQ(line.instruments[1].plan.speedIndex, 4);
    EXPECT_EQ(line.instruments[1].firmware, "v.01.91.0003");
    // The next fresh one, found by the scan at 1 and in the table there, is moved in its row.
    single.simulator.SetAddress(1);
    single.simulator.SetSpeedIndex(3);
    LineInstrument found;
    found.plan = {"TE-111", 1, 3, "plan.vokcfg.json"};
    line.instruments.push_back(found);
    const InstrumentLine::NewAddress again = line.GiveAddress(11, 3, "", 1);
    EXPECT_EQ(again.status, exit_status::Ok) << again.result;
    EXPECT_EQ(single.simulator.Address(), 11);
    ASSERT_EQ(line.instruments.size(), 3u);
    EXPECT_EQ(line.instruments[2].plan.address, 11);
    EXPECT_EQ(line.instruments[2].plan.tag, "TE-111");
    EXPECT_EQ(line.instruments[2].plan.reference, "plan.vokcfg.json");
    single.server.Stop();
}

TEST_F(LineTest, NewAddressIsRefusedWithoutSendingAnything) {
    struct Case {
        uint8_t address;
        int seenAtOne;
        const char* says;
    };
    for (const Case& c : {Case{9, 2, "портят"}, Case{5, 1, "занят"}, Case{1, 1, "от 2 до 255"}}) {
        const InstrumentLine::NewAddress given = line.GiveAddress(c.address, 3, "", c.seenAtOne);
        EXPECT_NE(given.status, exit_status::Ok);
        EXPECT_NE(given.result.find(c.says), std::string::npos) << given.result;
    }
    for (std::size_t row = 0; row < 3; ++row) EXPECT_EQ(Sim(row).Stats().requests, 0u);
    EXPECT_EQ(line.instruments.size(), 3u);
}

// The window turns while a poll of the round is on the line, and "Измерять все" may be switched
// off then: the round ends with the poll under way, and measuring with the round.
TEST_F(LineTest, AStopDuringAPollEndsMeasuringAfterIt) {
    struct StopDuringPoll : ExchangeRunner {
        InstrumentLine* line = nullptr;
        int runs = 0;
        void Run(const std::function<void()>& blocking) override {
            blocking();
            if (++runs == 1 && line->Running()) line->StopMeasuring();
        }
    } runner;
    ASSERT_TRUE(line.StartMeasuring(all));
    runner.line = &line;
    line.SetRunner(&runner);
    const uint64_t fiveBefore = five.Stats().requests;
    line.MeasureRound();
    line.SetRunner(nullptr);
    EXPECT_EQ(runner.runs, 2);  // the first poll, then the disconnection after the round
    EXPECT_FALSE(line.Measuring());
    EXPECT_EQ(five.Stats().requests, fiveBefore);  // the rest of the round was not polled
}

TEST_F(LineTest, MeasureAllPollsEachInTurnIntoItsColumn) {
    simulator.SetMeasuredValue(12500);
    five.SetMeasuredValue(-3000);
    seven.SetFaults([] {
        sim::Faults f;
        f.noAnswer = true;
        return f;
    }());
    // The silent one is not measured: its configuration could not be read.
    ASSERT_TRUE(line.StartMeasuring(all));
    EXPECT_EQ(line.instruments[2].state, InstrumentState::Failed);
    seven.SetFaults({});
    const fs::path csv = folder / "all.csv";
    std::string problem;
    ASSERT_TRUE(line.StartRecording(PathText(csv), problem)) << problem;
    line.MeasureRound();
    const std::string first0 = line.instruments[0].value, first1 = line.instruments[1].value;
    five.SetFaults([] {
        sim::Faults f;
        f.noAnswer = true;
        return f;
    }());
    line.MeasureRound();
    line.StopMeasuring();
    EXPECT_EQ(line.Rounds(), 2u);
    EXPECT_EQ(line.FailedPolls(), 1u);
    EXPECT_EQ(seven.Stats().requests, 1u);  // the one version read of its failed start
    const std::string text = ReadText(csv);
    const std::string unit = line.instruments[0].unit;
    const std::string suffix = unit.empty() ? "" : " (" + unit + ")";
    EXPECT_EQ(text.rfind("Время,TE-103" + suffix + ",TE-105" + suffix + "\r\n", 0), 0u) << text;
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    ASSERT_EQ(lines.size(), 3u) << text;
    EXPECT_EQ(first0.rfind("12", 0), 0u) << first0;
    EXPECT_EQ(first1.rfind("-3", 0), 0u) << first1;
    EXPECT_EQ(lines[1].substr(lines[1].find(',')), "," + first0 + "," + first1) << lines[1];
    // The silent poll has no value, and the row says why.
    EXPECT_EQ(lines[2].substr(lines[2].find(',')), "," + first0 + ",") << lines[2];
    EXPECT_EQ(line.instruments[1].value, "прибор не ответил");
}

// The scan's finds become rows: an address the table has already keeps its row, and every find
// at the factory's address and speed counts for the new address's guard.
TEST(LineFinds, AddsWhatTheTableLacksAndCountsTheFactoryFresh) {
    InstrumentLine line;
    LineInstrument known;
    known.plan.tag = "TE-105";
    known.plan.address = 5;
    line.instruments.push_back(known);
    const auto find = [](uint8_t address, int speedIndex) {
        return DeviceScan::Found{address, speedIndex, 1, {0x01, 0x5B, 0x00, 0x03}, 5, false, "/dev/pts/9"};
    };
    const InstrumentLine::TakenFinds taken =
        line.AddFound({find(1, FactorySpeedIndex), find(5, 4), find(7, 2), find(1, 2)});
    EXPECT_EQ(taken.added, 2);
    EXPECT_EQ(taken.seenAtOne, 1);  // the one at 1 / 9600 is no factory-fresh instrument
    ASSERT_EQ(line.instruments.size(), 3U);
    EXPECT_EQ(line.instruments[0].plan.tag, "TE-105");
    EXPECT_EQ(line.instruments[0].plan.speedIndex, 3);  // kept as it was
    EXPECT_EQ(line.instruments[1].plan.address, 1);
    EXPECT_EQ(line.instruments[1].plan.speedIndex, FactorySpeedIndex);
    EXPECT_EQ(line.instruments[1].firmware, "v.01.91.0003");
    EXPECT_EQ(line.instruments[2].plan.address, 7);
    EXPECT_EQ(line.instruments[2].plan.speedIndex, 2);
}

}  // namespace
}  // namespace vok
