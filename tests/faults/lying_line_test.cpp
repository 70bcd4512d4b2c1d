// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Nothing the instrument did not send is written back into it. The simulated instrument (at
// address 7, 9600 bit/s, so that the factory address and speed stand out) sits behind a lying
// line of our own (lying_proxy.h); the real configurator, serial code and batch actions face it.
// One row per lie and what the operator does with it:
//   - a block of the read after "Подключить" refused: "Запись" and the comparison then ask for a
//     complete read and send nothing;
//   - a write acknowledged with the echo of another register or quantity (the request itself
//     never reached the instrument), in both ranges, the commit, the password and the factory
//     write, and the factory write's commit refused: the write fails, nothing is committed, the
//     edits stay in their recovery file, the factory write does not move to address 1 / 19200;
//   - a block answered twice, late or out of order: the read is refused, naming the block, and
//     neither ED nor a saved file gets any of it;
//   - the line lost under the batch actions: they end with the window's words and status 74.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/batch_runner.h"
#include "app/configurator.h"
#include "app/measure_run.h"
#include "lying_proxy.h"
#include "support/inside.h"
#include "support/scoped_state.h"
#include "support/sim_rig.h"

using vok::test::Inside;

namespace vok::test {
namespace {

namespace fs = std::filesystem;
using Liar = LyingProxy::Liar;

constexpr uint8_t Address = 7;
constexpr uint8_t SpeedIndex = 2;  // 9600 bit/s

constexpr uint8_t Read = 0x03, WriteOne = 0x06, WriteMany = 0x10;
constexpr uint16_t Window = 0x0048, Version = 0x005E, Measured = 0x0031, Commit = 0x0034,
                   PasswordReg = 0x0021;
constexpr uint16_t FirstRange = 0x0010, SecondRange = 0x241B;

constexpr uint16_t Block(int i) { return static_cast<uint16_t>(0x2000 * i + 0x0020); }
Bytes BlockRead(int i) { return Frame(Address, Read, Window, Block(i)); }
int BlockOf(const Bytes& request) {
    for (int i = 0; i < 8; ++i) {
        if (Is(request, Read, Window, Block(i))) return i;
    }
    return -1;
}
bool IsWrite(const Bytes& request) {
    return request.size() >= 2 && (request[1] == WriteOne || request[1] == WriteMany);
}

// The first request that matches gets `answer` instead of the instrument's; the others go through.
Liar Once(std::function<bool(const Bytes&)> match,
          std::function<std::optional<Bytes>(LyingProxy&, const Bytes&)> answer) {
    auto done = std::make_shared<bool>(false);
    return [=](LyingProxy& line, const Bytes& request) -> std::optional<Bytes> {
        if (*done || !match(request)) return line.Instrument(request);
        *done = true;
        return answer(line, request);
    };
}
Liar AcknowledgeWith(uint8_t function, uint16_t first, uint16_t second, Bytes echo) {
    return Once([=](const Bytes& r) { return Is(r, function, first, second); },
                [=](LyingProxy&, const Bytes&) { return echo; });
}
Liar Refuse(std::function<bool(const Bytes&)> match, uint8_t code) {
    return Once(std::move(match),
                [=](LyingProxy&, const Bytes& r) { return ExceptionFrame(Address, r[1], code); });
}
Liar HangUpAt(std::function<bool(const Bytes&)> match) {
    return Once(std::move(match), [](LyingProxy& line, const Bytes&) -> std::optional<Bytes> {
        line.HangUp();
        return std::nullopt;
    });
}
// Block `from`'s answer comes once more, after the next request has gone out, and from then on
// every block gets the answer meant for the one before it.
Liar Duplicated(int from) {
    return [=](LyingProxy& line, const Bytes& request) -> std::optional<Bytes> {
        const int block = BlockOf(request);
        if (block > from) return line.Instrument(BlockRead(block - 1));
        return line.Instrument(request);
    };
}
// The answers to blocks a and b come the other way round.
Liar Swapped(int a, int b) {
    auto left = std::make_shared<int>(2);
    return [=](LyingProxy& line, const Bytes& request) -> std::optional<Bytes> {
        const int block = BlockOf(request);
        if (*left == 0 || (block != a && block != b)) return line.Instrument(request);
        --*left;
        return line.Instrument(BlockRead(block == a ? b : a));
    };
}

// Block `block`'s answer comes twice over, back to back.
Liar AnsweredTwice(int block) {
    return Once([=](const Bytes& r) { return BlockOf(r) == block; },
                [](LyingProxy& line, const Bytes& r) -> std::optional<Bytes> {
                    Bytes both = line.Instrument(r);
                    const Bytes again = both;
                    both.insert(both.end(), again.begin(), again.end());
                    return both;
                });
}

// What the operator does.
enum class Act {
    ConnectThenWrite,  // "Подключить" with the lie, then "Запись" and "Сравнить с прибором"
    Write,         // "Запись" of an edited configuration read whole before
    Password,      // "Запись" of the password
    Factory,       // "Зав. уст."
    ReadAgain,     // "Чтение", then "Запись"
    BatchSave,     // --save
    BatchWrite,    // --load F --write
    BatchMeasure,  // --measure
    BatchCompare,  // --compare with the file the instrument's honest read saved
};

struct Row {
    const char* name;
    Act act;
    std::function<Liar()> lie;
    const char* said;        // what the operator is told, in a report line or the batch's error line
    bool memoryKept = true;  // false: the lie let part of a write through, uncommitted
    bool lost = false;       // the line goes away: the connection ends with it
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

const Row Rows[] = {
    {"RefusedBlockAfterConnecting", Act::ConnectThenWrite,
     [] { return Refuse([](const Bytes& r) { return BlockOf(r) == 2; }, 4); }, "не прочитана полностью"},
    {"DuplicatedVersionAnswerAfterConnecting", Act::ConnectThenWrite,
     [] {
         return Once([](const Bytes& r) { return BlockOf(r) == 0; },
                     [](LyingProxy& line, const Bytes& r) -> std::optional<Bytes> {
                         Bytes both = line.Instrument(Frame(Address, Read, Version, 2));
                         const Bytes block = line.Instrument(r);
                         both.insert(both.end(), block.begin(), block.end());
                         return both;
                     });
     },
     "не прочитана полностью"},
    {"FirstRangeAckedWithTheSecondsQuantity", Act::Write,
     [] {
         return AcknowledgeWith(WriteMany, Window, FirstRange,
                                Frame(Address, WriteMany, Window, SecondRange));
     },
     "не совпадает с запросом"},
    {"SecondRangeAckedWithTheFirstsQuantity", Act::Write,
     [] {
         return AcknowledgeWith(WriteMany, Window, SecondRange,
                                Frame(Address, WriteMany, Window, FirstRange));
     },
     "не совпадает с запросом", false},
    {"CommitAckedWithThePasswordsEcho", Act::Write,
     [] { return AcknowledgeWith(WriteOne, Commit, 1, Frame(Address, WriteOne, PasswordReg, 1)); },
     "не совпадает с запросом", false},
    {"PasswordAckedWithTheCommitsEcho", Act::Password,
     [] { return AcknowledgeWith(WriteOne, PasswordReg, 4321, Frame(Address, WriteOne, Commit, 1)); },
     "Пароль не записан"},
    {"FactoryRangeAckedWithAnotherQuantity", Act::Factory,
     [] {
         return AcknowledgeWith(WriteMany, Window, FirstRange,
                                Frame(Address, WriteMany, Window, SecondRange));
     },
     "Заводские установки не записаны"},
    {"FactoryCommitRefused", Act::Factory,
     [] { return Refuse([](const Bytes& r) { return Is(r, WriteOne, Commit, 1); }, 4); },
     "Заводские установки не записаны", false},
    // A serial device server closing its connection in the middle of the factory write: the
    // second range went out, so whether it was taken is not known.
    {"FactoryWriteLineLost", Act::Factory,
     [] { return HangUpAt([](const Bytes& r) { return Is(r, WriteMany, Window, SecondRange); }); },
     "Прибор не ответил на запись второй части конфигурации: записана ли она, неизвестно", false, true},
    {"DuplicatedBlockAnswer", Act::ReadAgain, [] { return Duplicated(1); }, "блок 5"},
    {"StaleBlockAnswer", Act::ReadAgain,
     [] {
         return Once([](const Bytes& r) { return BlockOf(r) == 5; },
                     [](LyingProxy& line, const Bytes&) { return line.Instrument(BlockRead(4)); });
     },
     "блок 5"},
    {"SwappedBlockAnswers", Act::ReadAgain, [] { return Swapped(0, 1); }, "блок 0"},
    {"DuplicatedBlockAnswerSaved", Act::BatchSave, [] { return Duplicated(1); }, "блок 5"},
    {"StaleBlockAnswerSaved", Act::BatchSave,
     [] {
         return Once([](const Bytes& r) { return BlockOf(r) == 5; },
                     [](LyingProxy& line, const Bytes&) { return line.Instrument(BlockRead(4)); });
     },
     "блок 5"},
    {"SwappedBlockAnswersSaved", Act::BatchSave, [] { return Swapped(0, 1); }, "блок 0"},
    {"BatchCommitAckedWithThePasswordsEcho", Act::BatchWrite,
     [] { return AcknowledgeWith(WriteOne, Commit, 1, Frame(Address, WriteOne, PasswordReg, 1)); },
     "не совпадает с запросом", false},
    // The answer repeated at once is named as such, not as an instrument that stopped answering.
    {"BlockAnsweredTwiceSaved", Act::BatchSave, [] { return AnsweredTwice(3); }, "ответ пришёл дважды"},
    // The comparison refuses what the read refuses, rather than printing what never was.
    {"DuplicatedBlockAnswerCompared", Act::BatchCompare, [] { return Duplicated(1); }, "блок 5"},
    {"SwappedBlockAnswersCompared", Act::BatchCompare, [] { return Swapped(0, 1); }, "блок 0"},
    {"StaleBlockAnswerCompared", Act::BatchCompare,
     [] {
         return Once([](const Bytes& r) { return BlockOf(r) == 5; },
                     [](LyingProxy& line, const Bytes&) { return line.Instrument(BlockRead(4)); });
     },
     "блок 5"},
    {"BlockAnsweredTwiceCompared", Act::BatchCompare, [] { return AnsweredTwice(6); }, "ответ пришёл дважды"},
    {"LineLostUnderSave", Act::BatchSave,
     [] { return HangUpAt([](const Bytes& r) { return BlockOf(r) == 3; }); }, "связь с прибором потеряна"},
    {"LineLostUnderWrite", Act::BatchWrite,
     [] { return HangUpAt([](const Bytes& r) { return Is(r, WriteMany, Window, SecondRange); }); },
     "прибор не ответил на запись второй части конфигурации", false, true},
    {"LineLostUnderMeasure", Act::BatchMeasure,
     [] {
         auto polls = std::make_shared<int>(0);
         return HangUpAt([=](const Bytes& r) { return Is(r, Read, Measured, 2) && ++*polls == 3; });
     },
     "Связь с прибором потеряна"},
};

class LyingLine : public ::testing::TestWithParam<Row>, protected ConfiguratorRig {
protected:
    LyingLine() : simulator(Address, sim::DefaultVersion, SpeedIndex), line(simulator) {}

    void SetUp() override {
        Build(MakePlatformSerialDevice());
        app->Start({{line.Path(), "лживая линия"}});
        controls.setIndex("DevSpd", SpeedIndex);
        app->ChooseSpeed(controls.index("DevSpd"));
        controls.setIndex("DevAdr", Address - 1);
        app->ChooseAddress(static_cast<uint8_t>(controls.index("DevAdr") + 1));
    }

    // The configurator goes before the line and the state folder it uses.
    void TearDown() override { app.reset(); }

    void Lie() { line.SetLiar(GetParam().lie()); }

    // An edit in each range a write sends: the display precision and set point 1.
    void Edit() {
        instrument.ED[12] = static_cast<uint8_t>((instrument.ED[12] + 1) % 4);
        instrument.WriteSetPoint(10, instrument.ReadSetPoint(10) + 10);
    }

    BatchLink Link() const {
        BatchLink link;
        link.device = line.Path();
        link.address = Address;
        link.speedIndex = SpeedIndex;
        link.shortTimeouts = true;
        return link;
    }

    bool Told(const std::string& text, std::size_t from = 0) const {
        const auto reports = Reports();
        for (std::size_t i = from; i < reports.size(); ++i) {
            if (reports[i].find(text) != std::string::npos) return true;
        }
        return false;
    }
    std::size_t WritesSince(std::size_t from) const {
        const auto requests = line.Requests();
        std::size_t writes = 0;
        for (std::size_t i = from; i < requests.size(); ++i) writes += IsWrite(requests[i]) ? 1 : 0;
        return writes;
    }

    TempFolder folder{"vok-lying-line"};
    ScopedEnv state{"XDG_STATE_HOME", folder.path().string()};
    sim::Simulator simulator;
    LyingProxy line;
};

TEST_P(LyingLine, NothingUnsentIsWrittenBack) {
    const Row& row = GetParam();
    const sim::Memory original = simulator.GetMemory();
    const uint64_t commits = simulator.Stats().commits;
    const uint64_t passwords = simulator.Stats().passwordWrites;
    std::string said;  // the batch's error line, or empty: the report lines count

    switch (row.act) {
        case Act::ConnectThenWrite: {
            Lie();
            app->ToggleConnection();
            ASSERT_TRUE(Inside(*app).session.shown.HasState(stConnected)) << Log();
            EXPECT_FALSE(Inside(*app).session.shown.HasState(stConfigRead)) << Log();
            const std::size_t requests = line.Requests().size();
            app->WriteEdited();
            EXPECT_FALSE(Told("Запись завершена!")) << Log();
            EXPECT_EQ(WritesSince(requests), 0u) << "a factory image the operator never chose was written";
            const ConfigurationFiles::Comparison comparison = Inside(*app).files.CompareWithInstrument();
            EXPECT_FALSE(comparison.read) << "compared with an image the instrument never sent";
            break;
        }
        case Act::Write: {
            Connect();
            Edit();
            const Image stored = instrument.EE;
            Lie();
            app->WriteEdited();
            EXPECT_FALSE(Told("Запись завершена!")) << Log();
            EXPECT_EQ(instrument.EE, stored) << "a write the instrument did not take counted as written";
            ASSERT_FALSE(Inside(*app).files.UnwrittenFile().empty()) << Log();
            EXPECT_TRUE(fs::exists(Inside(*app).files.UnwrittenFile())) << "the edits were thrown away";
            break;
        }
        case Act::Password:
            Connect();
            controls.setText("PswValue", "4321");
            Lie();
            app->WritePassword(controls.text("PswValue"));
            EXPECT_FALSE(Told("Пароль записан в прибор")) << Log();
            break;
        case Act::Factory: {
            Connect();
            Lie();
            const std::size_t reports = Reports().size();
            app->WriteFactoryConfiguration();
            EXPECT_FALSE(Told("Прибор подключен", reports)) << Log();
            EXPECT_FALSE(Told("Прибор отключен", reports)) << Log();
            EXPECT_EQ(Inside(*app).session.Address(), Address);
            EXPECT_EQ(controls.index("DevAdr"), Address - 1);
            EXPECT_EQ(controls.index("DevSpd"), SpeedIndex);
            EXPECT_EQ(Inside(*app).session.shown.HasState(stConnected), !row.lost) << Log();
            EXPECT_EQ(simulator.Address(), Address);
            break;
        }
        case Act::ReadAgain: {
            Connect();
            Edit();
            const Image edited = instrument.ED;
            const Image stored = instrument.EE;
            Lie();
            app->ReadConfiguration();
            EXPECT_FALSE(Told("Чтение конфигурации завершено", Reports().size() - 1)) << Log();
            EXPECT_EQ(instrument.ED, edited) << "shifted answers reached the window";
            EXPECT_EQ(instrument.EE, stored);
            EXPECT_FALSE(Inside(*app).session.shown.HasState(stConfigRead));
            const std::size_t requests = line.Requests().size();
            app->WriteEdited();
            EXPECT_EQ(WritesSince(requests), 0u) << "written after a refused read";
            break;
        }
        case Act::BatchSave: {
            const fs::path file = folder.path() / "saved.vokcfg.json";
            Lie();
            const BatchResult r = BatchRunner(Link()).Save(file);
            EXPECT_EQ(r.status, exit_status::LineFailed) << r.error;
            EXPECT_FALSE(fs::exists(file)) << "the file holds what the instrument never sent";
            said = r.error;
            break;
        }
        case Act::BatchWrite: {
            const fs::path file = folder.path() / "saved.vokcfg.json";
            ASSERT_EQ(BatchRunner(Link()).Save(file).status, exit_status::Ok);
            Lie();
            const BatchResult r = BatchRunner(Link()).Write(file);
            // A write whose request went out unanswered is not known to have failed.
            EXPECT_EQ(r.status, row.lost ? exit_status::NotKnown : exit_status::LineFailed) << r.error;
            said = r.error;
            break;
        }
        case Act::BatchCompare: {
            const fs::path file = folder.path() / "saved.vokcfg.json";
            ASSERT_EQ(BatchRunner(Link()).Save(file).status, exit_status::Ok);
            Lie();
            const BatchResult r = BatchRunner(Link()).Compare(file);
            EXPECT_EQ(r.status, exit_status::LineFailed) << r.error;
            EXPECT_TRUE(r.output.empty())
                << "differences printed from a read that was refused: " << r.output.size();
            said = r.error;
            break;
        }
        case Act::BatchMeasure: {
            MeasureRun run;
            run.port = line.Path();
            run.address = Address;
            run.speed = 9600;
            run.seconds = 10;  // twenty polls, if the loss did not end the run
            run.csv = (folder.path() / "measured.csv").string();
            std::vector<std::string> lines;
            Lie();
            const MeasureRunSummary summary =
                RunMeasure(run, [&](std::string_view l) { lines.emplace_back(l); });
            EXPECT_EQ(summary.outcome.result, Result::LineLost);
            EXPECT_EQ(summary.polls, 3u) << "polled a closed port";
            for (const std::string& l : lines) said += l + "\n";
            break;
        }
    }

    if (said.empty()) {
        EXPECT_TRUE(Told(row.said)) << Log();
    } else {
        EXPECT_NE(said.find(row.said), std::string::npos) << said;
    }
    EXPECT_EQ(simulator.Stats().commits, commits) << "committed";
    EXPECT_EQ(simulator.Stats().passwordWrites, passwords);
    if (row.memoryKept) {
        EXPECT_EQ(simulator.GetMemory(), original) << "the instrument's memory changed";
    }
}

INSTANTIATE_TEST_SUITE_P(Lies, LyingLine, ::testing::ValuesIn(Rows),
                         [](const ::testing::TestParamInfo<Row>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace vok::test
