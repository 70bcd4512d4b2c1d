// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Several simulated instruments on one pseudo-terminal, as on an RS-485 line: each answers at its
// own address from its own memory, a broadcast or an address nobody has stays unanswered, a write
// reaches the one addressed alone, and each keeps its own reaction time.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "line_client.h"
#include "link/serial_device.h"
#include "support/sim_rig.h"
#include "support/skipping_clock.h"

namespace vok::sim {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using test::Framed;
using test::LineClient;

constexpr int32_t OldVersion = 0x01500052;  // 1.80.0082: the 16-bit layout

Bytes VersionRead(uint8_t address) { return Framed({address, 0x03, 0x00, 0x5E, 0x00, 0x02}); }
Bytes VersionAnswer(uint8_t address, int32_t version) {
    const auto v = static_cast<uint32_t>(version);
    return Framed({address, 0x03, 0x04, static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v),
                   static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16)});
}
// One four-byte unit of the memory window, read or written (most significant byte first).
Bytes UnitRead(uint8_t address, uint8_t unit) { return Framed({address, 0x03, 0x00, 0x48, unit, 0x01}); }
Bytes UnitWrite(uint8_t address, uint8_t unit, const Bytes& four) {
    Bytes frame{address, 0x10, 0x00, 0x48, unit, 0x01, 0x04};
    frame.insert(frame.end(), four.begin(), four.end());
    return Framed(frame);
}

// Instruments at 3, 5 (an older firmware) and 7 on one line.
class LineOfInstruments : public ::testing::Test, protected vok::test::SimOnPty {
protected:
    LineOfInstruments() : SimOnPty(3) {
        AddInstrument(5, OldVersion);
        AddInstrument(7);
    }
    void SetUp() override {
        ASSERT_TRUE(Serve()) << server.Error();
        client = std::make_unique<LineClient>(Path());
        ASSERT_TRUE(client->IsOpen());
    }
    std::vector<Memory> Memories() {
        std::vector<Memory> all;
        for (Simulator* s : Instruments()) all.push_back(s->GetMemory());
        return all;
    }

    std::unique_ptr<LineClient> client;
};

TEST_F(LineOfInstruments, EachAnswersAtItsOwnAddressFromItsOwnMemory) {
    ASSERT_EQ(Instruments().size(), 3u);
    const struct {
        uint8_t address;
        int32_t version;
    } cases[] = {{3, DefaultVersion}, {5, OldVersion}, {7, DefaultVersion}};
    for (const auto& c : cases) {
        EXPECT_EQ(client->Ask(VersionRead(c.address), 9), VersionAnswer(c.address, c.version))
            << int{c.address};
        // Unit 2 holds bytes 8..11, the address (byte 9) third.
        const Bytes unit = client->Ask(UnitRead(c.address, 2), 9);
        ASSERT_EQ(unit.size(), 9u) << int{c.address};
        EXPECT_EQ(unit[0], c.address);
        EXPECT_EQ(unit[5], c.address);
        ASSERT_NE(InstrumentAt(c.address), nullptr);
        EXPECT_EQ(InstrumentAt(c.address)->Stats().requests, 2u) << int{c.address};
        // Each saw the others' requests and left them alone.
        EXPECT_EQ(InstrumentAt(c.address)->Stats().answersSent, 2u) << int{c.address};
    }
    EXPECT_EQ(InstrumentAt(4), nullptr);
}

TEST_F(LineOfInstruments, ABroadcastAndAnAddressNobodyHasAreNotAnswered) {
    const std::vector<Memory> before = Memories();
    for (const uint8_t address : std::vector<uint8_t>{0, 1, 4, 6, 8, 255}) {
        EXPECT_EQ(client->Exchange(VersionRead(address), 9, 100ms), Bytes{}) << int{address};
        EXPECT_EQ(client->Exchange(UnitWrite(address, 40, {0xAA, 0xBB, 0xCC, 0xDD}), 8, 100ms), Bytes{})
            << int{address};
    }
    EXPECT_EQ(Memories(), before) << "a write no instrument answered changed a memory";
    for (Simulator* s : Instruments()) {
        EXPECT_EQ(s->Stats().requests, 0u) << int{s->Address()};
        EXPECT_EQ(s->Stats().ignored, 12u) << int{s->Address()};
    }
    // The line is not left out of step: the next request is answered as its own.
    EXPECT_EQ(client->Ask(VersionRead(7), 9), VersionAnswer(7, DefaultVersion));
}

TEST_F(LineOfInstruments, AWriteChangesTheAddressedInstrumentAlone) {
    const std::vector<Memory> before = Memories();
    const Bytes write = UnitWrite(5, 40, {0xAA, 0xBB, 0xCC, 0xDD});
    EXPECT_EQ(client->Ask(write, 8), Framed({0x05, 0x10, 0x00, 0x48, 40, 0x01}));
    const std::vector<Memory> after = Memories();
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[2], before[2]);
    Memory expected = before[1];
    expected[160] = 0xDD;
    expected[161] = 0xCC;
    expected[162] = 0xBB;
    expected[163] = 0xAA;
    EXPECT_EQ(after[1], expected);
    // Read back over the line: the one written shows it, its neighbours their own bytes.
    EXPECT_EQ(client->Ask(UnitRead(5, 40), 9), Framed({0x05, 0x03, 0x04, 0xAA, 0xBB, 0xCC, 0xDD}));
    for (const uint8_t address : std::vector<uint8_t>{3, 7}) {
        const Memory& m = before[address == 3 ? 0 : 2];
        EXPECT_EQ(client->Ask(UnitRead(address, 40), 9),
                  Framed({address, 0x03, 0x04, m[163], m[162], m[161], m[160]}))
            << int{address};
    }
}

// A clock only the test moves: the server's timing faults wait on it.
class StandingClock final : public LineClock {
public:
    TimePoint Now() const override { return start_ + std::chrono::nanoseconds(offset_.load()); }
    void Advance(std::chrono::nanoseconds by) { offset_ += by.count(); }
    TimePoint Start() const { return start_; }

private:
    const TimePoint start_ = std::chrono::steady_clock::now();
    std::atomic<int64_t> offset_{0};
};

// Each instrument keeps its own turnaround, counted on the line's clock: while the clock stands
// the slow one stays silent and the quick ones answer; it answers once the clock reaches its time.
TEST_F(LineOfInstruments, EachKeepsItsOwnTurnaround) {
    Faults slow;
    slow.turnaroundMs = 60;
    InstrumentAt(7)->SetFaults(slow);
    StandingClock clock;
    server.SetClock(&clock);
    EXPECT_EQ(server.Due(), std::nullopt);

    EXPECT_EQ(client->Ask(VersionRead(3), 9), VersionAnswer(3, DefaultVersion));
    EXPECT_EQ(client->Exchange(VersionRead(7), 9, 300ms), Bytes{});
    EXPECT_EQ(server.Due(), clock.Start() + 60ms) << "the slow answer's time";
    clock.Advance(59ms);
    EXPECT_EQ(client->Read(9, 200ms), Bytes{}) << "answered before its turnaround";
    EXPECT_EQ(client->Exchange(VersionRead(5), 9, 300ms), Bytes{})
        << "the line is the slow one's until it answers";
    clock.Advance(1ms);
    // The slow answer, then the request that waited behind it on the line.
    EXPECT_EQ(client->Read(18, 3000ms), [] {
        Bytes both = VersionAnswer(7, DefaultVersion);
        const Bytes next = VersionAnswer(5, OldVersion);
        both.insert(both.end(), next.begin(), next.end());
        return both;
    }());
    // Once the answer has left, the line waits for the master.
    const auto until = std::chrono::steady_clock::now() + 3s;
    while (server.Due().has_value() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(server.Due(), std::nullopt);
}

// The master's serial device on the line clock that skips silences, the instruments' timing on it
// too: a quick answer comes at once, a slow one at its own time on that clock and a silent
// address's time-out whole, none of them waited out in real time.
TEST_F(LineOfInstruments, OnTheSkippingClockEachAnswersAtItsOwnTime) {
    Faults slow;
    slow.turnaroundMs = 1000;
    InstrumentAt(7)->SetFaults(slow);
    vok::test::SkippingClock clock(10ms);
    PutOnClock(clock);
    const std::unique_ptr<SerialDevice> device = MakePlatformSerialDevice();
    device->setClock(clock);
    ASSERT_TRUE(device->open(Path(), 19200, NormalTimeouts));
    const struct {
        uint8_t address;
        std::size_t answer;                  // bytes
        std::chrono::milliseconds from, to;  // on the line's clock, from the request
    } cases[] = {{3, 9, 0ms, 950ms}, {7, 9, 1000ms, 1950ms}, {9, 0, 5900ms, 7000ms}, {5, 9, 0ms, 950ms}};
    for (const auto& c : cases) {
        const Bytes request = VersionRead(c.address);
        const auto sent = clock.Now();
        ASSERT_EQ(device->write(request.data(), static_cast<uint32_t>(request.size())), request.size());
        std::array<uint8_t, 9> got{};
        EXPECT_EQ(device->read(got.data(), 9), c.answer) << int{c.address};
        const auto took = clock.Now() - sent;
        EXPECT_GE(took, c.from) << int{c.address};
        EXPECT_LT(took, c.to) << int{c.address};
    }
    EXPECT_GT(clock.Skipped(), 5900ms) << "waited in real time";
    EXPECT_EQ(InstrumentAt(7)->Stats().answersSent, 1u);
    device->close();
    server.SetClock(nullptr);
}

// The configurator over the real serial code, on the line of three: connected to the one at 7,
// it reads and writes that one alone.
class ConfiguratorOnTheLine : public LineOfInstruments, protected vok::test::ConfiguratorRig {
protected:
    void SetUp() override {
        LineOfInstruments::SetUp();
        Build(Recorded(MakePlatformSerialDevice()));
        app->Start(Ports("линия"));
    }
    void TearDown() override { app.reset(); }
};

TEST_F(ConfiguratorOnTheLine, ReadsAndWritesTheChosenInstrumentAlone) {
    Simulator& chosen = *InstrumentAt(7);
    const std::vector<Memory> before = Memories();
    controls.setIndex("DevAdr", 6);
    app->ChooseAddress(static_cast<uint8_t>(controls.index("DevAdr") + 1));
    ASSERT_NO_FATAL_FAILURE(Connect());
    EXPECT_EQ(instrument.EE, chosen.GetMemory());
    EXPECT_EQ(instrument.Version, DefaultVersion);
    app->WriteEdited();
    EXPECT_EQ(LastReport(), "Запись завершена!");
    EXPECT_EQ(chosen.Stats().commits, 1u);
    EXPECT_GE(chosen.Stats().configWrites, 1u);
    for (const uint8_t address : std::vector<uint8_t>{3, 5}) {
        const Simulator& other = *InstrumentAt(address);
        EXPECT_EQ(other.Stats().requests, 0u) << int{address};
        EXPECT_EQ(other.GetMemory(), before[address == 3 ? 0 : 1]) << int{address};
    }
    ASSERT_FALSE(record->frames.empty());
    for (const auto& frame : record->frames) EXPECT_EQ(frame[0], 7);
}

}  // namespace
}  // namespace vok::sim
