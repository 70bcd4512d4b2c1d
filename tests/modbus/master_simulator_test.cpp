// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The master and the simulated instrument, each written from the same rules by someone else,
// over a pseudo-terminal: the split quantity of the configuration window in both directions,
// exception replies, and the version registers.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <vector>

#include "modbus/simulator_line.h"
#include "support/skipping_clock.h"

namespace vok {
namespace {

using test::SimulatorLine;

TEST(MasterAndSimulator, ConfigurationRangesReachTheInstrumentsMemoryAndComeBack) {
    SimulatorLine line;
    ASSERT_TRUE(line.open()) << line.server.Error();
    std::vector<uint16_t> words(54);
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<uint16_t>(0x1100 + i);
    // Units 0..15 (32 words), then units 36..62 (54 words, 108 data bytes).
    EXPECT_EQ(line.master.WriteRegisters(1, RegConfigWindow, 0x0010, words.data(), 0x83), E_noer);
    EXPECT_EQ(line.master.WriteRegisters(1, RegConfigWindow, 0x241B, words.data(), 0x83), E_noer);
    const sim::Memory memory = line.simulator.GetMemory();
    // Unit 36 (bytes 144..147) is the words 1100 1101, most significant byte first on the wire.
    EXPECT_EQ(memory[147], 0x11);
    EXPECT_EQ(memory[146], 0x00);
    EXPECT_EQ(memory[145], 0x11);
    EXPECT_EQ(memory[144], 0x01);
    EXPECT_EQ(memory[3], 0x11);  // unit 0
    EXPECT_EQ(memory[0], 0x01);

    EXPECT_EQ(line.master.ReadRegisters(1, RegConfigWindow, 0x2020, 0x83), E_noer);
    const auto& answer = line.master.ReceiveBuffer();
    EXPECT_EQ(answer[2], 128);
    // Bytes 144.. are units 4.. of this block (bytes 128..255): data offset 3 + 16.
    EXPECT_EQ(answer[3 + 16], 0x11);
    EXPECT_EQ(answer[3 + 19], 0x01);
}

// The silent address on the clock that skips the silence: it times out at its own moment, in no
// time. The answers before it are waited for on the real clock, however loaded the machine.
TEST(MasterAndSimulator, VersionAndExceptionReplies) {
    SimulatorLine line;
    ASSERT_TRUE(line.open()) << line.server.Error();
    EXPECT_EQ(line.master.ReadRegisters(1, RegVersion, 2, 3), E_noer);
    const auto& answer = line.master.ReceiveBuffer();
    // 0x5E the build, 0x5F major << 8 | minor.
    EXPECT_EQ((answer[5] << 24 | answer[6] << 16 | answer[3] << 8 | answer[4]), sim::DefaultVersion);

    EXPECT_EQ(line.master.ReadRegisters(1, 0x0100, 2, 3), E_addr) << "a register not in the map";
    EXPECT_EQ(line.master.WriteRegister(1, RegReset, 7, 3), E_data) << "restart takes only 1";
    test::SkippingClock clock;
    line.port.Device().setClock(clock);
    const auto start = clock.Now();
    EXPECT_EQ(line.master.ReadRegisters(2, RegVersion, 2, 3), E_nrpl) << "another address stays silent";
    EXPECT_GE(clock.Now() - start, std::chrono::milliseconds(5900)) << "the whole normal total";
    EXPECT_GT(clock.Skipped(), std::chrono::seconds(5)) << "waited in real time";
}

}  // namespace
}  // namespace vok
#endif  // _WIN32
