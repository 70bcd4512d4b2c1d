// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Fault injection on a served line: what reaches the master, and when.
#include <gtest/gtest.h>

#include "line_client.h"
#include "simulator_server.h"

namespace vok::sim {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using test::Clock;
using test::CrcIntact;
using test::Framed;
using test::LineClient;

// Function 3 read of two registers from 0x005E at address 1. The CRC 0xA5 0xD9 is written out, so
// this frame does not rest on Framed.
const Bytes VersionRequest{0x01, 0x03, 0x00, 0x5E, 0x00, 0x02, 0xA5, 0xD9};
// Byte count 4, then registers 0x0003 and 0x015B, low half of the version first: together
// 0x015B0003.
const Bytes VersionAnswer{0x01, 0x03, 0x04, 0x00, 0x03, 0x01, 0x5B, 0x4A, 0x58};

class FaultyLine : public ::testing::Test {
protected:
    void Serve(uint32_t baud = 19200) {
        ServeOptions options;
        options.baud = baud;
        ASSERT_TRUE(server.Start(options)) << server.Error();
        client = std::make_unique<LineClient>(server.Path());
        ASSERT_TRUE(client->IsOpen());
    }

    Simulator sim;
    // Declared after sim and before client: members are destroyed in reverse order, so the client
    // goes first and the simulator last.
    SimulatorServer server{sim};
    std::unique_ptr<LineClient> client;
};

TEST_F(FaultyLine, ByteFaultsReachTheMaster) {
    Serve();
    struct Case {
        const char* what;
        Faults faults;
        std::function<void(const Bytes&)> check;
    };
    Faults none, noAnswer, badCrc, truncate, garbage, exception;
    noAnswer.noAnswer = true;
    badCrc.badCrc = true;
    truncate.truncate = true;
    garbage.garbage = 6;
    // The key is the second register of the request, since two registers from 0x005E cover 0x005E
    // and 0x005F. The exception must come although the request starts one register earlier.
    exception.exceptions[0x005F] = 6;
    const Case cases[] = {
        {"none", none, [](const Bytes& got) { EXPECT_EQ(got, VersionAnswer); }},
        {"no answer", noAnswer, [](const Bytes& got) { EXPECT_TRUE(got.empty()); }},
        {"bad CRC", badCrc,
         [](const Bytes& got) {
             ASSERT_EQ(got.size(), VersionAnswer.size());
             EXPECT_FALSE(CrcIntact(got));
             // Leaves out the last two bytes, which shows that the damage lies in the CRC alone.
             EXPECT_TRUE(std::equal(got.begin(), got.end() - 2, VersionAnswer.begin()));
         }},
        {"truncated", truncate,
         [](const Bytes& got) { EXPECT_EQ(got, Bytes(VersionAnswer.begin(), VersionAnswer.begin() + 4)); }},
        {"garbage", garbage,
         [](const Bytes& got) {
             // Has to end the check on a short answer, as begin() + 6 would lie past its end.
             ASSERT_EQ(got.size(), 6 + VersionAnswer.size());
             EXPECT_EQ(Bytes(got.begin() + 6, got.end()), VersionAnswer);
         }},
        {"exception on 0x5F", exception,
         [](const Bytes& got) {
             // 0x83 is function 0x03 with the top bit set; 0x06 is the code entered for the
             // register.
             EXPECT_EQ(got, Framed({0x01, 0x83, 0x06}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces the whole set while the server runs; nothing of one case may linger in the
        // next.
        sim.SetFaults(c.faults);
        // One byte more than the longest answer is asked for, so anything extra would show; the
        // wait then runs out, which also proves the silence of "no answer".
        c.check(client->Exchange(VersionRequest, 6 + VersionAnswer.size() + 1, 400ms));
    }
}

// The lying answers: each ends in a right CRC, only its shape is wrong.
TEST_F(FaultyLine, LyingAnswersCarryARightCrc) {
    Serve();
    Faults ffff, otherFunction, cut, longer, trailing;
    // The Modbus CRC starts from 0xFFFF, so over no bytes at all it stays FF FF.
    ffff.crcOfNothing = true;
    otherFunction.function = 0x04;
    // Counts the bytes before the new CRC: five kept plus two of CRC make a 7-byte answer whose
    // byte count still says 4.
    cut.shortTo = 5;
    longer.longBy = 2;
    // The zeros follow the CRC, so the first nine bytes are the normal answer and twelve arrive in
    // all.
    trailing.trailing = 3;
    const struct {
        const char* what;
        Faults faults;
        Bytes answer;
    } cases[] = {
        {"FF FF", ffff, {0xFF, 0xFF}},
        {"function 4", otherFunction, Framed({0x01, 0x04, 0x04, 0x00, 0x03, 0x01, 0x5B})},
        {"first 5 bytes", cut, Framed({0x01, 0x03, 0x04, 0x00, 0x03})},
        {"2 bytes longer", longer, Framed({0x01, 0x03, 0x04, 0x00, 0x03, 0x01, 0x5B, 0x00, 0x00})},
        {"3 bytes trailing", trailing, Bytes{0x01, 0x03, 0x04, 0x00, 0x03, 0x01, 0x5B, 0x4A, 0x58, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim.SetFaults(c.faults);
        const Bytes got = client->Exchange(VersionRequest, 6 + VersionAnswer.size() + 1, 400ms);
        EXPECT_EQ(got, c.answer);
    }
    // The short block answer of the review: byte count 128, two data bytes, a right CRC.
    Faults block;
    block.shortTo = 5;
    sim.SetFaults(block);
    // Asks for 32 units, normally 3 + 128 + 2 = 133 bytes; one more is requested so that a surplus
    // byte would show.
    const Bytes got = client->Exchange(Framed({0x01, 0x03, 0x00, 0x48, 0x00, 0x20}), 134, 400ms);
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 3), (Bytes{0x01, 0x03, 0x80}));
    EXPECT_TRUE(CrcIntact(got));
}

TEST_F(FaultyLine, DropEveryNthAnswer) {
    Faults f;
    f.dropEvery = 2;
    sim.SetFaults(f);
    Serve();
    std::string pattern;
    for (int i = 0; i < 4; ++i) {
        // An empty answer differs from VersionAnswer and gives '-', after the full 400 ms wait.
        pattern += client->Exchange(VersionRequest, VersionAnswer.size(), 400ms) == VersionAnswer ? 'A' : '-';
    }
    EXPECT_EQ(pattern, "A-A-");
}

TEST_F(FaultyLine, LateAndTurnaroundDelaysHoldTheAnswerBack) {
    Serve();
    struct Case {
        const char* what;
        uint32_t lateMs, turnaroundMs;
    };
    // The two delays add up: "both" must hold the first byte back by about 300 ms.
    for (const Case& c : {Case{"late", 400, 0}, Case{"turnaround", 0, 150}, Case{"both", 200, 100}}) {
        Faults f;
        f.lateMs = c.lateMs;
        f.turnaroundMs = c.turnaroundMs;
        sim.SetFaults(f);
        const auto sent = Clock::now();
        EXPECT_EQ(client->Exchange(VersionRequest, VersionAnswer.size(), 5000ms), VersionAnswer) << c.what;
        const auto waited = client->FirstByte() - sent;
        // Leaves 5 ms of slack, so "late" passes from 395 ms on. The sum is unsigned: a case with
        // less than 5 ms in total would wrap round to a huge bound.
        EXPECT_GE(waited, std::chrono::milliseconds(c.lateMs + c.turnaroundMs - 5)) << c.what;
        EXPECT_LT(waited, std::chrono::milliseconds(c.lateMs + c.turnaroundMs + 2000)) << c.what;
    }
}

// 133 bytes at 2400 bit/s and 11 bits per byte take 610 ms on a wire.
TEST_F(FaultyLine, PacingTakesTheWireTime) {
    Serve(2400);
    const Bytes blockRead = Framed({0x01, 0x03, 0x00, 0x48, 0x00, 0x20});
    const auto wire = std::chrono::nanoseconds(WireTimeNs(133, 2400));
    const double wireMs = std::chrono::duration<double, std::milli>(wire).count();
    EXPECT_NEAR(wireMs, 609.6, 0.1);

    auto sent = Clock::now();
    ASSERT_EQ(client->Exchange(blockRead, 133, 5000ms).size(), 133u);
    const auto unpaced = Clock::now() - sent;
    EXPECT_LT(unpaced, wire / 2) << "without pacing the pseudo-terminal is fast";

    Faults f;
    f.pace = true;
    sim.SetFaults(f);
    sent = Clock::now();
    const Bytes got = client->Exchange(blockRead, 133, 5000ms);
    const auto paced = Clock::now() - sent;
    ASSERT_EQ(got.size(), 133u);
    EXPECT_TRUE(CrcIntact(got));
    // Multiplies before dividing because the duration counts whole nanoseconds; the bound is about
    // 579 ms.
    EXPECT_GE(paced, wire * 95 / 100);
    EXPECT_LT(paced, wire + 2000ms);
    // The bytes come one by one, not in one lump at the end.
    EXPECT_LT(client->FirstByte() - sent, wire / 2);
}

}  // namespace
}  // namespace vok::sim
