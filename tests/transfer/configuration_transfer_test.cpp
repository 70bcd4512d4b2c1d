// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Reading and writing the configuration memory of the simulated instrument through the real
// serial line: the eight blocks, the two ranges and the commit, the full-image write, the factory
// set-up, and what a failed request leaves behind.
#include "transfer/configuration_transfer.h"

#include <numeric>

#include "app/sim_fixture.h"
#include "support/inside.h"

using vok::test::Inside;

namespace vok {
namespace {

using test::Hex;

// Units of an image as they travel: each 4-byte unit most significant byte first.
std::vector<uint8_t> WireUnits(const Image& image, std::size_t firstByte, std::size_t byteCount) {
    std::vector<uint8_t> wire;
    for (std::size_t u = firstByte; u < firstByte + byteCount; u += 4) {
        for (std::size_t b = 4; b-- > 0;) wire.push_back(image[u + b]);
    }
    return wire;
}

std::vector<uint8_t> Data(const std::vector<uint8_t>& frame, std::size_t from, std::size_t count) {
    return {frame.begin() + static_cast<std::ptrdiff_t>(from),
            frame.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

uint16_t Quantity(const std::vector<uint8_t>& frame) {
    return static_cast<uint16_t>(frame[4] << 8 | frame[5]);
}

// A memory whose every byte differs from the configured image and from its neighbours.
sim::Memory Pattern(uint8_t seed) {
    sim::Memory memory{};
    for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<uint8_t>(i * 13 + seed);
    return memory;
}

class TransferTest : public test::SimFixture {
protected:
    // The frames sent from index `from` on.
    std::vector<std::vector<uint8_t>> FramesFrom(std::size_t from) const {
        return {record->frames.begin() + static_cast<std::ptrdiff_t>(from), record->frames.end()};
    }
};

TEST_F(TransferTest, ReadTakesEightBlocks) {
    Connect();
    const auto reads = FramesFrom(1);
    ASSERT_EQ(reads.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(Hex(reads[i], 0, 4), "01 03 00 48") << i;
        EXPECT_EQ(Quantity(reads[i]), 0x2000 * i + 0x0020) << i;
    }
    // block 0: 01 03 00 48 00 20 + CRC; block 7: quantity e0 20
    EXPECT_EQ(Hex(reads[0]), "01 03 00 48 00 20 c4 04");
    EXPECT_EQ(Hex(reads[7]), "01 03 00 48 e0 20 8d c4");
    EXPECT_EQ(controls.readM, (std::vector<int>{0, 12, 25, 37, 50, 62, 75, 87, 100}));
    EXPECT_EQ(instrument.EE, simulator.GetMemory());
    EXPECT_EQ(instrument.ED, instrument.EE);
}

TEST_F(TransferTest, UnitsAreStoredLeastSignificantByteFirstAndSentBackMostFirst) {
    // Unit 5 (bytes 20..23) travels as 01 02 03 04.
    sim::Memory memory = simulator.GetMemory();
    memory[20] = 0x04;
    memory[21] = 0x03;
    memory[22] = 0x02;
    memory[23] = 0x01;
    simulator.SetMemory(memory);
    Connect();
    EXPECT_EQ(Hex(std::vector<uint8_t>(instrument.EE.begin() + 20, instrument.EE.begin() + 24)),
              "04 03 02 01");
    EXPECT_EQ(Hex(std::vector<uint8_t>(instrument.ED.begin() + 20, instrument.ED.begin() + 24)),
              "04 03 02 01");

    const std::size_t from = FramesSent();
    app->WriteEdited();
    // Data of the first range from offset 7; unit 5 at 7 + 20.
    EXPECT_EQ(Hex(Frame(from), 27, 4), "01 02 03 04");
}

TEST_F(TransferTest, EditWriteAndReadAgain) {
    Connect();
    // A list (display precision, byte 12) and a number (set point 1).
    const int precision = (instrument.ED[12] + 1) % 4;
    controls.setIndex("Uf", precision);
    app->ChooseItem("Uf", controls.index("Uf"));
    ASSERT_EQ(instrument.ED[12], precision);
    app->EnterField("sCh1");
    controls.setText("sCh1", "123.4");
    app->LeaveField("sCh1", controls.text("sCh1"));
    ASSERT_NE(instrument.ED, instrument.EE);
    const Image edited = instrument.ED;

    const std::size_t from = FramesSent();
    controls.readM.clear();
    app->WriteEdited();
    const auto writes = FramesFrom(from);
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].size(), 73u);
    EXPECT_EQ(writes[1].size(), 117u);
    EXPECT_EQ(writes[2].size(), 8u);
    // write 0x0010 at 0x0048 (units 0..15), 32 registers, 64 bytes
    EXPECT_EQ(Hex(writes[0], 0, 7), "01 10 00 48 00 10 40");
    EXPECT_EQ(Data(writes[0], 7, 64), WireUnits(edited, 0, 64));
    // write 0x241b at 0x0048 (units 36..62), 54 registers, 108 bytes
    EXPECT_EQ(Hex(writes[1], 0, 7), "01 10 00 48 24 1b 6c");
    EXPECT_EQ(Data(writes[1], 7, 108), WireUnits(edited, 144, 108));
    // 1 to the commit register 0x0034
    EXPECT_EQ(Hex(writes[2], 0, 6), "01 06 00 34 00 01");
    EXPECT_EQ(controls.readM, (std::vector<int>{0, 50, 100}));
    const std::vector<std::string> reports = Reports();
    EXPECT_EQ(reports[reports.size() - 2], "Запись конфигурации в прибор!!!");
    EXPECT_EQ(reports.back(), "Запись завершена!");
    EXPECT_EQ(instrument.EE, edited);
    EXPECT_EQ(simulator.Stats().commits, 1u);

    // What the instrument holds now comes back on the next read, and the window shows it.
    controls.setIndex("Uf", -1);
    controls.setText("sCh1", "");
    app->ReadConfiguration();
    EXPECT_EQ(instrument.ED, edited);
    EXPECT_EQ(controls.index("Uf"), precision);
    EXPECT_EQ(controls.text("sCh1"), "123.4");
}

TEST_F(TransferTest, ExceptionToBlockThreeStopsTheRead) {
    Connect();
    const Image before = instrument.EE;
    const Image edited = instrument.ED;
    simulator.SetMemory(Pattern(7));
    // The fourth window read (block 3) gets exception 2.
    const std::size_t from = FramesSent();
    record->beforeWrite = [&](std::size_t index, const std::vector<uint8_t>&) {
        if (index == from + 3) ChangeFaults([](sim::Faults& f) { f.exceptions[0x0048] = 2; });
    };
    controls.setDown("ConnectCom", false);
    app->ReadConfiguration();
    EXPECT_EQ(FramesSent(), from + 4);
    EXPECT_EQ(controls.position("ReadM"), 37);
    const Image fresh = Pattern(7);
    for (std::size_t i = 0; i < 1024; ++i) {
        EXPECT_EQ(instrument.EE[i], i < 384 ? fresh[i] : before[i]) << i;
    }
    EXPECT_EQ(instrument.ED, edited);
    EXPECT_FALSE(Inside(*app).session.shown.HasState(stConfigRead));
    EXPECT_FALSE(controls.down("ConnectCom"));  // not pressed by a failed read
    EXPECT_EQ(Reports().back(), "Прибор не подключен");
    // The read reports but does not disconnect.
    EXPECT_TRUE(Inside(*app).session.shown.HasState(stConnected));
}

TEST_F(TransferTest, ReadWithoutAnswerSendsOneRequest) {
    // The short time-outs keep the 133-byte wait under a second; the behaviour is the same.
    Inside(*app).port.ShortTimeouts = true;
    Connect();
    Inside(*app).port.ShortTimeouts = false;
    ChangeFaults([](sim::Faults& f) { f.noAnswer = true; });
    const std::size_t from = FramesSent();
    controls.readM.clear();
    app->ReadConfiguration();
    EXPECT_EQ(FramesSent(), from + 1);
    EXPECT_EQ(controls.readM, std::vector<int>{0});
    EXPECT_FALSE(Inside(*app).session.shown.HasState(stConfigRead));
    const std::vector<std::string> reports = Reports();
    EXPECT_EQ(reports[reports.size() - 2], "Чтение конфигурации в компьютер!!!");
    EXPECT_EQ(reports.back(), "Прибор не подключен");
}

TEST_F(TransferTest, FailedRangeIsNotCommittedNorReportedDone) {
    Connect();
    instrument.ED[12] = static_cast<uint8_t>((instrument.ED[12] + 1) % 4);
    const Image stored = instrument.EE;
    const sim::Memory held = simulator.GetMemory();

    // Which request fails: the first range, the second range, the commit.
    for (std::size_t failing : {0u, 1u, 2u}) {
        const std::size_t from = FramesSent();
        record->beforeWrite = [&](std::size_t index, const std::vector<uint8_t>&) {
            const bool fail = index == from + failing;
            ChangeFaults([&](sim::Faults& f) {
                f.exceptions.clear();
                if (fail) f.exceptions[failing < 2 ? 0x0048 : 0x0034] = 4;
            });
        };
        EXPECT_FALSE(Inside(*app).transfer.WriteConfiguration(SourceEdited)) << failing;
        EXPECT_EQ(FramesSent(), from + failing + 1) << failing;
        EXPECT_EQ(Reports().back(), "Ошибка записи конфигурации!") << failing;
        EXPECT_FALSE(Logged("Запись завершена!")) << failing;
        EXPECT_EQ(instrument.EE, stored) << failing;
    }
    record->beforeWrite = nullptr;
    EXPECT_EQ(simulator.Stats().commits, 0u);
    // The ranges before each failure did reach the instrument; only the commit never counted.
    EXPECT_NE(simulator.GetMemory(), held);
}

// The first range went out and its answer never came: the instrument may have taken it. Nothing
// more is sent but the read that finds out; while the instrument stays silent it is not known,
// and the next read that comes whole tells.
TEST_F(TransferTest, AWriteWithoutAnswerIsNotKnownUntilAReadTells) {
    Inside(*app).port.ShortTimeouts = true;
    Connect();
    ChangeFaults([](sim::Faults& f) { f.noAnswer = true; });
    const std::size_t from = FramesSent();
    const Image stored = instrument.EE;
    app->WriteEdited();
    ASSERT_EQ(FramesSent(), from + 2) << "the first range, then the first block of the read after it";
    EXPECT_EQ(Frame(from)[1], 0x10);
    EXPECT_EQ(Frame(from + 1)[1], 0x03);
    const std::vector<std::string> reports = Reports();
    ASSERT_GE(reports.size(), 4u);
    EXPECT_EQ(reports[reports.size() - 4],
              "Прибор не ответил на запись первой части конфигурации: записана ли она, неизвестно");
    EXPECT_NE(reports[reports.size() - 3].find("«Файл» → «Открыть…»"), std::string::npos);
    EXPECT_EQ(reports[reports.size() - 2], "Проверка записи: чтение конфигурации из прибора");
    EXPECT_EQ(reports.back().rfind("Проверка чтением не выполнена", 0), 0u) << reports.back();
    EXPECT_FALSE(Logged("Ошибка записи конфигурации!")) << "an unknown outcome told as a failure";
    EXPECT_EQ(instrument.EE, stored);
    EXPECT_EQ(simulator.Stats().commits, 0u);

    ChangeFaults([](sim::Faults& f) { f.noAnswer = false; });
    app->ReadConfiguration();
    EXPECT_EQ(
        LastReport(),
        "Проверка чтением: в приборе новые значения, но запись не подтверждена; выполните «Запись» снова");
}

TEST_F(TransferTest, FullImageNeedsAFilledBuffer) {
    Connect();
    OpenServiceMode();
    const std::size_t from = FramesSent();
    const auto writesBefore = simulator.Stats().configWrites;
    app->WriteFullImage();
    EXPECT_EQ(FramesSent(), from);
    EXPECT_EQ(simulator.Stats().configWrites, writesBefore);
    EXPECT_EQ(Reports().back(), "Буфер записи пуст: сначала выполните \"Запись\" или \"Зав. уст.\"");
    EXPECT_FALSE(Inside(*app).transfer.BufferFilled());

    // After "Запись" the buffer holds ED as packed then; EE>D sends it as it is, later edits aside.
    app->WriteEdited();
    const Image written = instrument.ED;
    instrument.ED[13] = static_cast<uint8_t>((instrument.ED[13] + 1) % 6);
    const std::size_t full = FramesSent();
    controls.readM.clear();
    const auto commits = simulator.Stats().commits;
    app->WriteFullImage();
    const auto blocks = FramesFrom(full);
    ASSERT_EQ(blocks.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        ASSERT_EQ(blocks[i].size(), 137u) << i;
        EXPECT_EQ(Quantity(blocks[i]), 0x2000 * i + 0x0020) << i;
        EXPECT_EQ(blocks[i][6], 128) << i;
        EXPECT_EQ(Data(blocks[i], 7, 128), WireUnits(written, 128 * i, 128)) << i;
    }
    EXPECT_EQ(controls.readM, (std::vector<int>{0, 12, 25, 37, 50, 62, 75, 87, 100}));
    EXPECT_EQ(simulator.Stats().commits, commits);  // no commit after a full image
    EXPECT_EQ(Reports().back(), "Запись завершена!");
    EXPECT_EQ(instrument.EE, instrument.ED);
}

TEST_F(TransferTest, FullImageStopsAtAFailedBlock) {
    Connect();
    app->WriteEdited();
    const Image stored = instrument.EE;
    instrument.ED[13] = static_cast<uint8_t>((instrument.ED[13] + 1) % 6);
    const std::size_t from = FramesSent();
    record->beforeWrite = [&](std::size_t index, const std::vector<uint8_t>&) {
        if (index == from + 5) ChangeFaults([](sim::Faults& f) { f.exceptions[0x0048] = 3; });
    };
    EXPECT_FALSE(Inside(*app).transfer.WriteFullImage(SourceBuffer));
    EXPECT_EQ(FramesSent(), from + 6);
    EXPECT_EQ(controls.position("ReadM"), 62);
    EXPECT_EQ(Reports().back(), "Ошибка записи конфигурации!");
    EXPECT_EQ(instrument.EE, stored);
}

TEST_F(TransferTest, ResetSendsTheRestart) {
    Connect();
    const std::size_t from = FramesSent();
    const std::size_t logged = controls.log.size();
    app->RestartInstrument();
    ASSERT_EQ(FramesSent(), from + 1);
    // write 1 to register 0x0033 at address 1
    EXPECT_EQ(Hex(Frame(from)), "01 06 00 33 00 01 b8 05");
    EXPECT_EQ(simulator.Stats().resets, 1u);
    EXPECT_EQ(controls.log.size(), logged);  // no message
}

// An instrument at address 5 and 115200 bit/s, taken back to its factory settings.
class FactorySetUpTest : public TransferTest {
protected:
    void SetUp() override {
        TransferTest::SetUp();
        // After the server has started, which sets the speed the line serves at (19200); the
        // pseudo-terminal carries any.
        simulator.SetAddress(5);
        simulator.SetSpeedIndex(6);
    }
};

TEST_F(FactorySetUpTest, EndsAt19200AndAddressOne) {
    controls.setIndex("DevAdr", 4);
    app->ChooseAddress(static_cast<uint8_t>(controls.index("DevAdr") + 1));
    controls.setIndex("DevSpd", 6);
    app->ChooseSpeed(controls.index("DevSpd"));
    Connect();
    ASSERT_EQ(record->openings.back().baud, 115200u);
    instrument.ED[12] = static_cast<uint8_t>((instrument.ED[12] + 1) % 4);  // an edit that must not be sent
    ASSERT_NE(instrument.Factory, nullptr);
    const Image factory = *instrument.Factory;
    const std::size_t from = FramesSent();
    const std::size_t reportsBefore = Reports().size();

    app->WriteFactoryConfiguration();

    // The factory image in force went out, to the old address, then the commit.
    EXPECT_EQ(Frame(from)[0], 5);
    EXPECT_EQ(Data(Frame(from), 7, 64), WireUnits(factory, 0, 64));
    EXPECT_EQ(Data(Frame(from + 1), 7, 108), WireUnits(factory, 144, 108));
    EXPECT_EQ(Hex(Frame(from + 2), 0, 6), "05 06 00 34 00 01");
    EXPECT_EQ(simulator.Address(), 1);
    EXPECT_EQ(simulator.SpeedIndex(), 3);

    // Released and found again at 19200 and address 1, then read.
    EXPECT_EQ(controls.index("DevSpd"), 3);
    EXPECT_EQ(controls.index("DevAdr"), 0);
    EXPECT_EQ(Inside(*app).session.Address(), 1);
    EXPECT_EQ(record->openings.back().baud, 19200u);
    EXPECT_EQ(Frame(from + 3)[0], 1);
    const std::vector<std::string> all = Reports();
    const std::vector<std::string> reports(all.begin() + static_cast<std::ptrdiff_t>(reportsBefore),
                                           all.end());
    const std::vector<std::string> expected{
        "Запись фабричной настройки!!!", "Запись завершена!",      "Прибор отключен Com1 свободен.",
        "Поиск на Com1. Ждите!",         "Прибор подключен Com1.", "Чтение конфигурации в компьютер!!!",
        "Чтение конфигурации завершено",
    };
    EXPECT_EQ(reports, expected);
    EXPECT_TRUE(Inside(*app).session.shown.HasState(stConnected | stConfigRead));
    EXPECT_EQ(instrument.ED, simulator.GetMemory());
    EXPECT_EQ(instrument.ED[9], 1);
    EXPECT_EQ(instrument.ED[10], 3);
    EXPECT_EQ(controls.text("DevNum"), "1");
    EXPECT_EQ(controls.text("StaticTextDevSpd"), "19200");
}

}  // namespace
}  // namespace vok
