// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Nothing lost: a configuration written to the instrument and read back comes back byte for byte
// in both write ranges (0..63 and 144..251), in both layouts, and the bytes outside them stay the
// instrument's own. A write the instrument refuses part-way leaves its memory and EE as they
// were before the refused range, sends no commit and is not reported as done.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fault_line.h"

namespace vok::test {
namespace {

constexpr std::size_t FirstEnd = 64;
constexpr std::size_t SecondBegin = 144;
constexpr std::size_t SecondEnd = 252;

bool InWriteRanges(std::size_t i) { return i < FirstEnd || (i >= SecondBegin && i < SecondEnd); }

class NothingLost : public FaultLine, public ::testing::WithParamInterface<int32_t> {
protected:
    NothingLost() : FaultLine(GetParam()) {}

    // An edited image unlike the instrument's in every byte a write sends, but for the address
    // and the speed, which the commit makes the instrument take.
    Image EditedPattern() const {
        Image ed = instrument.ED;
        for (std::size_t i = 0; i < ed.size(); ++i) {
            if (!InWriteRanges(i) || i == sim::AddressOffset || i == sim::SpeedOffset) continue;
            ed[i] = static_cast<uint8_t>(0xA5 ^ (i * 13));
            if (ed[i] == instrument.EE[i]) ed[i] = static_cast<uint8_t>(ed[i] + 1);
        }
        return ed;
    }
};

TEST_P(NothingLost, WrittenAndReadBackByteForByte) {
    Connect();
    ASSERT_EQ(instrument.IsLayout32(), GetParam() >= Layout32Version);
    const sim::Memory original = simulator.GetMemory();
    const Image written = EditedPattern();
    instrument.ED = written;

    app->WriteEdited();
    ASSERT_EQ(LastReport(), "Запись завершена!") << Log();
    EXPECT_EQ(instrument.EE, written);
    EXPECT_EQ(simulator.Stats().commits, 1u);
    const sim::Memory memory = simulator.GetMemory();
    for (std::size_t i = 0; i < memory.size(); ++i) {
        ASSERT_EQ(memory[i], InWriteRanges(i) ? written[i] : original[i]) << "instrument byte " << i;
    }

    // Forget the image, then read it back from the instrument.
    instrument.ReloadFactory();
    app->ReadConfiguration();
    ASSERT_EQ(LastReport(), "Чтение конфигурации завершено");
    for (std::size_t i = 0; i < memory.size(); ++i) {
        ASSERT_EQ(instrument.ED[i], InWriteRanges(i) ? written[i] : original[i]) << "read-back byte " << i;
    }
    EXPECT_EQ(instrument.EE, instrument.ED);
}

struct Refusal {
    const char* name;
    int request;  // 0 first range, 1 second range, 2 commit
    uint16_t reg;
};

TEST_P(NothingLost, ARefusedWriteKeepsWhatCameBeforeTheRefusedRange) {
    const std::vector<Refusal> refusals{
        {"first range refused", 0, RegConfigWindow},
        {"second range refused", 1, RegConfigWindow},
        {"commit refused", 2, RegCommit},
    };
    Connect();
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        const sim::Memory before = simulator.GetMemory();
        const Image stored = instrument.EE;
        const uint64_t commits = simulator.Stats().commits;
        const Image written = EditedPattern();
        instrument.ED = written;
        const uint16_t reg = r.reg;
        PlanFaults(r.request, [reg](sim::Faults& f) { f.exceptions[reg] = 4; });
        const uint64_t sentBefore = RequestsSeen();

        app->WriteEdited();

        // The failure, then where the edits were kept.
        const std::vector<std::string> reports = Reports();
        ASSERT_GE(reports.size(), 2u);
        EXPECT_EQ(reports[reports.size() - 2], "Ошибка записи конфигурации!");
        EXPECT_NE(LastReport().find("«Файл» → «Открыть…»"), std::string::npos) << LastReport();
        EXPECT_EQ(instrument.EE, stored);
        EXPECT_EQ(instrument.ED, written) << "the operator's edits stay to be written again";
        EXPECT_EQ(simulator.Stats().commits, commits);
        const sim::Memory after = simulator.GetMemory();
        for (std::size_t i = 0; i < after.size(); ++i) {
            // Only ranges the instrument took before the refusal hold the new bytes.
            const bool taken =
                (i < FirstEnd && r.request > 0) || (i >= SecondBegin && i < SecondEnd && r.request > 1);
            ASSERT_EQ(after[i], taken ? written[i] : before[i]) << "instrument byte " << i;
        }
        // The refused request was the last one sent.
        EXPECT_EQ(RequestsSeen() - sentBefore, static_cast<uint64_t>(r.request) + 1);
        // Put the instrument and the record back in step for the next case.
        simulator.SetMemory(before);
        app->ReadConfiguration();
        ASSERT_EQ(LastReport(), "Чтение конфигурации завершено");
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, NothingLost, ::testing::Values(Layout32Version - 1, sim::DefaultVersion),
                         [](const ::testing::TestParamInfo<int32_t>& i) {
                             return i.param >= Layout32Version ? "Layout32" : "Layout16";
                         });

}  // namespace
}  // namespace vok::test
