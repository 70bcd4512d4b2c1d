// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Answers that lie: each ends in a right CRC, only its shape is wrong (the 7-byte answer to a
// 133-byte block read, two bytes FF FF to everything, another function code, an answer that runs
// on). Whether it comes to the version read, a configuration read, a write or a measurement
// poll, it fails that step as no answer would, and neither the instrument's memory nor ED takes
// anything from it. The simulator plays the lying instrument on a pseudo-terminal; the real
// master, serial code and callers face it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fault_line.h"
#include "support/inside.h"

namespace vok::test {
namespace {

struct Lie {
    const char* name;
    std::function<void(sim::Faults&)> apply;
};

void PrintTo(const Lie& lie, std::ostream* out) { *out << lie.name; }

const Lie Lies[] = {
    // To a block read: 01 03 80 and two data bytes, where 128 were announced.
    {"ShortAnswer", [](sim::Faults& f) { f.shortTo = 5; }},
    {"CrcOfNothing", [](sim::Faults& f) { f.crcOfNothing = true; }},
    {"OtherFunction", [](sim::Faults& f) { f.function = 0x04; }},
    {"LongerFrame", [](sim::Faults& f) { f.longBy = 4; }},
    // The whole right answer, then more: only the silence after it shows it.
    {"BytesAfterTheAnswer", [](sim::Faults& f) { f.trailing = 2; }},
};

class LyingAnswer : public FaultLine, public ::testing::WithParamInterface<Lie> {
protected:
    void Lie() { SetBaseFaults(GetParam().apply); }
    void Tell() {
        SetBaseFaults([](sim::Faults& f) { f = sim::Faults{}; });
    }
};

TEST_P(LyingAnswer, ToTheVersionReadFindsNoInstrument) {
    const Image edited = instrument.ED;
    const sim::Memory memory = simulator.GetMemory();
    Lie();
    app->ToggleConnection();
    const auto reports = Reports();
    ASSERT_GE(reports.size(), 2u) << Log();
    EXPECT_EQ(reports[reports.size() - 2], "Прибор на Com1 не обнаружен") << Log();
    EXPECT_EQ(reports.back(), "Проверьте адрес, скорость, подключение линий A и B и питание прибора");
    ExpectFreeLook();
    EXPECT_EQ(instrument.ED, edited);
    EXPECT_EQ(simulator.GetMemory(), memory);
    EXPECT_EQ(RequestsSeen(), 1u) << "no configuration read after a failed identification";
}

// The fault the review saw: the read "completed" with zeros for the rest of the block, and the
// next "Запись" wrote them into the instrument, address and speed included. Now the read fails,
// ED stays as it was, and "Запись" waits for a read that comes whole.
TEST_P(LyingAnswer, ToAConfigurationReadLeavesEdAndTheWriteWaitsForACompleteRead) {
    Connect();
    OpenServiceMode();
    const Image edited = instrument.ED;
    const Image stored = instrument.EE;
    const sim::Memory memory = simulator.GetMemory();
    // What a read that worked would bring in.
    simulator.SetMemory(Pattern(memory, 0x21));
    Lie();
    app->ReadConfiguration();
    const auto reports = Reports();
    EXPECT_EQ(reports.back(), "Прибор не подключен");
    EXPECT_EQ(controls.position("ReadM"), 0) << "block 0 already failed";
    EXPECT_EQ(instrument.ED, edited);
    EXPECT_EQ(instrument.EE, stored);
    EXPECT_FALSE(Inside(*app).session.shown.HasState(stConfigRead));
    // A lie is no lost device: the connection stands.
    EXPECT_TRUE(Inside(*app).session.shown.HasState(stConnected));

    // The instrument is honest again and holds what the operator had read before. "Запись" asks
    // for a complete read and sends nothing; after one it sends ED.
    simulator.SetMemory(memory);
    Tell();
    const uint64_t requests = RequestsSeen();
    app->WriteEdited();
    EXPECT_EQ(LastReport(), NotRead) << Log();
    EXPECT_EQ(RequestsSeen(), requests);
    app->ReadConfiguration();
    ASSERT_EQ(LastReport(), "Чтение конфигурации завершено") << Log();
    app->WriteEdited();
    EXPECT_EQ(LastReport(), "Запись завершена!") << Log();
    EXPECT_EQ(simulator.GetMemory(), memory);
    EXPECT_EQ(simulator.Address(), 1);
}

// A lying answer is no answer: the range went out and may have been taken, so the outcome is not
// known, and the read after it (lied to as well) cannot tell yet.
TEST_P(LyingAnswer, ToAWriteStopsItUncommittedAndNotKnown) {
    Connect();
    const Image edited = instrument.ED;
    const Image stored = instrument.EE;
    const sim::Memory memory = simulator.GetMemory();
    const uint64_t commits = simulator.Stats().commits;
    const uint64_t requests = RequestsSeen();
    Lie();
    app->WriteEdited();
    // Not known, where the edits were kept, and the read that could not tell.
    const std::vector<std::string> reports = Reports();
    ASSERT_GE(reports.size(), 4u);
    EXPECT_EQ(reports[reports.size() - 4],
              "Прибор не ответил на запись первой части конфигурации: записана ли она, неизвестно")
        << Log();
    EXPECT_NE(reports[reports.size() - 3].find("«Файл» → «Открыть…»"), std::string::npos) << Log();
    EXPECT_EQ(LastReport().rfind("Проверка чтением не выполнена", 0), 0u) << Log();
    EXPECT_EQ(RequestsSeen(), requests + 2) << "the write went on after a lying answer";
    EXPECT_EQ(simulator.Stats().commits, commits);
    EXPECT_EQ(instrument.ED, edited);
    EXPECT_EQ(instrument.EE, stored) << "a failed write was taken as written";
    EXPECT_EQ(simulator.GetMemory(), memory);
    EXPECT_NE(controls.position("ReadM"), 100);
}

// FF FF used to show "0.000" as a live value for ever.
TEST_P(LyingAnswer, ToAMeasurementPollEndsMeasuring) {
    Connect();
    app->StartMeasurement();
    app->PollMeasurement();
    ASSERT_TRUE(Inside(*app).session.shown.HasState(stMeasuring)) << Log();
    const Image edited = instrument.ED;
    const sim::Memory memory = simulator.GetMemory();
    Lie();
    app->PollMeasurement();
    EXPECT_EQ(controls.status(4), "Останов измерения");
    EXPECT_EQ(controls.text("Display"), "    0.0");
    EXPECT_FALSE(controls.timerActive("TimReadMGR"));
    ExpectFreeLook();
    EXPECT_EQ(instrument.ED, edited);
    EXPECT_EQ(simulator.GetMemory(), memory);
}

INSTANTIATE_TEST_SUITE_P(Lies, LyingAnswer, ::testing::ValuesIn(Lies),
                         [](const ::testing::TestParamInfo<Lie>& p) { return std::string(p.param.name); });

// The short block answer of the review, byte for byte, in the traffic log as it came.
TEST_F(FaultLine, TheShortBlockAnswerIsLoggedAsItCame) {
    Connect();
    OpenServiceMode();
    SetBaseFaults([](sim::Faults& f) { f.shortTo = 5; });
    app->ReadConfiguration();
    EXPECT_EQ(LastReport(), "Прибор не подключен");
    bool seen = false;
    for (const std::string& line : controls.log) seen = seen || line == "PC < 07   01 03 80 00 03 58 6d ";
    EXPECT_TRUE(seen) << Log();
}

// Exception answers are still told by their code: a read stops at the block, a poll stops.
TEST_F(FaultLine, ExceptionAnswersKeepTheirCode) {
    Connect();
    OpenServiceMode();
    PlanFaults(3, [](sim::Faults& f) { f.exceptions[0x0048] = 4; });
    app->ReadConfiguration();
    EXPECT_EQ(LastReport(), "Прибор не подключен");
    EXPECT_EQ(controls.position("ReadM"), 37);
    bool seen = false;
    for (const std::string& line : controls.log) seen = seen || line.rfind("PC < 05   01 83 04 ", 0) == 0;
    EXPECT_TRUE(seen) << Log();
}

}  // namespace
}  // namespace vok::test
