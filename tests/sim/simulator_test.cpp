// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The simulated instrument's answers, frame by frame, without a line.
#include "simulator.h"

#include <gtest/gtest.h>

#include <cstring>

#include "build_settings.h"
#include "line_client.h"
#include "measured_signal.h"

namespace vok::sim {
namespace {

using test::Bytes;
using test::CrcIntact;
using test::Framed;

// Goes to Answer directly; the fault tests further down go through Respond instead.
Bytes Ask(Simulator& sim, const Bytes& frame) { return sim.Answer(frame.data(), frame.size()); }

// The data bytes of a function-3 answer.
Bytes Data(const Bytes& answer) {
    // Three bytes of header and two of CRC are the least that the iterators below need. A 5-byte
    // exception answer passes this test and gives empty data as well.
    if (answer.size() < 5) return {};
    return {answer.begin() + 3, answer.end() - 2};
}

TEST(SimulatorAnswer, VersionReadIsByteExact) {
    Simulator sim;
    EXPECT_EQ(Ask(sim, {0x01, 0x03, 0x00, 0x5E, 0x00, 0x02, 0xA5, 0xD9}),
              (Bytes{0x01, 0x03, 0x04, 0x00, 0x03, 0x01, 0x5B, 0x4A, 0x58}));
}

// The master builds the number as d2 << 24 | d3 << 16 | d0 << 8 | d1: the second register is the
// high half.
TEST(SimulatorAnswer, VersionRegistersGiveTheVersionBack) {
    // The last version has four different bytes, so any swap shows: it travels as 34 56 7F 12. All
    // of them stay below 0x80000000, so the shift by 24 when the number is rebuilt does not reach
    // the sign bit.
    for (int32_t version : {0x015B0003, 0x015B0002, 0x015B0001, 0x01500052, 0x01500051, 0x7F123456}) {
        Simulator sim(1, version);
        const Bytes d = Data(Ask(sim, Framed({0x01, 0x03, 0x00, 0x5E, 0x00, 0x02})));
        ASSERT_EQ(d.size(), 4u);
        const int32_t built = d[2] << 24 | d[3] << 16 | d[0] << 8 | d[1];
        EXPECT_EQ(built, version) << std::hex << version;
        // The instrument's own copy in the memory, shown by the window as v.major.minor.build.
        const Memory m = sim.GetMemory();
        // The copy is little-endian in bytes 676 to 679, which is unit 169. For 0x015B0003 they
        // hold 03 00 5B 01.
        EXPECT_EQ(m[679], static_cast<uint8_t>(version >> 24));
        EXPECT_EQ(m[678], static_cast<uint8_t>(version >> 16));
        EXPECT_EQ(m[676] | m[677] << 8, version & 0xFFFF);
    }
}

TEST(SimulatorAnswer, MeasuredValueIsSigned32BitHighHalfFirst) {
    struct Case {
        int32_t value;
        Bytes data;
    };
    // Values are thousandths, and the data are the two's complement bytes from the top down:
    // 160000 is 0x00027100 and 9999000 is 0x00989298. INT32_MIN has just the sign bit set and
    // shows that the sign survives.
    const Case cases[] = {
        {160000, {0x00, 0x02, 0x71, 0x00}},  {-5000, {0xFF, 0xFF, 0xEC, 0x78}},
        {0, {0x00, 0x00, 0x00, 0x00}},       {INT32_MIN, {0x80, 0x00, 0x00, 0x00}},
        {9999000, {0x00, 0x98, 0x92, 0x98}},
    };
    Simulator sim;
    for (const Case& c : cases) {
        sim.SetMeasuredValue(c.value);
        EXPECT_EQ(Data(Ask(sim, Framed({0x01, 0x03, 0x00, 0x31, 0x00, 0x02}))), c.data) << c.value;
    }
    // A single register is the high half alone.
    sim.SetMeasuredValue(-5000);
    // Register 0x0031 alone gives FF FF for -5000; the low half 0xEC78 sits in 0x0032.
    EXPECT_EQ(Data(Ask(sim, Framed({0x01, 0x03, 0x00, 0x31, 0x00, 0x01}))), (Bytes{0xFF, 0xFF}));
}

TEST(SimulatorAnswer, LiveMeasuredValueStaysInsideTheConfiguredRange) {
    Simulator sim;  // type K, 0.0..800.0 °C set by hand
    // No value has been set, so the simulator works one out from its memory. 800.0 °C is 800000
    // thousandths, and both ends of the range are excluded.
    const int32_t v = sim.MeasuredValue();
    EXPECT_GT(v, 0);
    EXPECT_LT(v, 800000);
}

TEST(SimulatorAnswer, LinkCheckAnswersTwoRegisters) {
    Simulator sim;
    // Just the length, the byte count and the CRC are checked; what the two registers hold is left
    // open.
    const Bytes a = Ask(sim, {0x01, 0x03, 0x00, 0x29, 0x00, 0x02, 0x15, 0xC3});
    ASSERT_EQ(a.size(), 9u);
    EXPECT_EQ(a[2], 4);
    EXPECT_TRUE(CrcIntact(a));
}

// Unit k of the memory (bytes 4k..4k+3, little-endian) travels most significant byte first.
TEST(SimulatorAnswer, WindowReadSendsEachUnitMostSignificantByteFirst) {
    Simulator sim;
    const Memory m = sim.GetMemory();
    struct Case {
        // High byte: first unit; low byte: number of units. 0xE020 is 32 units from unit 224.
        uint16_t quantity;
        std::size_t first, count;
    };
    // 0x003E asks for 62 units, the largest read accepted: 248 data bytes in an answer of 253. A
    // read of 63 is refused in the exception test below. 0xFF01 reaches the last unit, bytes 1020
    // to 1023.
    for (const Case& c : {Case{0x0020, 0, 32}, Case{0xE020, 224, 32}, Case{0x2020, 32, 32},
                          Case{0xA901, 169, 1}, Case{0x003E, 0, 62}, Case{0xFF01, 255, 1}}) {
        const Bytes a = Ask(sim, Framed({0x01, 0x03, 0x00, 0x48, static_cast<uint8_t>(c.quantity >> 8),
                                         static_cast<uint8_t>(c.quantity)}));
        ASSERT_EQ(a.size(), 5 + 4 * c.count) << std::hex << c.quantity;
        EXPECT_EQ(a[2], 4 * c.count);
        EXPECT_TRUE(CrcIntact(a));
        for (std::size_t j = 0; j < c.count; ++j) {
            for (std::size_t i = 0; i < 4; ++i) {
                // Byte i of a unit on the line is byte 3 - i in the memory. For unit 169 the first
                // byte sent is m[4 * 169 + 3] = m[679].
                ASSERT_EQ(a[3 + 4 * j + i], m[4 * (c.first + j) + 3 - i]) << "unit " << c.first + j;
            }
        }
    }
    // Unit 169 holds the firmware version: build word, minor, major.
    EXPECT_EQ(Data(Ask(sim, Framed({0x01, 0x03, 0x00, 0x48, 0xA9, 0x01}))), (Bytes{0x01, 0x5B, 0x00, 0x03}));
}

// Builds a function 16 frame on the window register 0x0048. The byte count follows from the data
// and is cut to 8 bits, while the quantity is taken as given: the caller has to make the low byte
// of quantity a quarter of the data size.
Bytes WindowWrite(uint8_t address, uint16_t quantity, const Bytes& data) {
    Bytes f{address,
            0x10,
            0x00,
            0x48,
            static_cast<uint8_t>(quantity >> 8),
            static_cast<uint8_t>(quantity),
            static_cast<uint8_t>(data.size())};
    f.insert(f.end(), data.begin(), data.end());
    return Framed(f);
}

TEST(SimulatorAnswer, WindowWriteStoresUnitsAndReadsBackTheSame) {
    Simulator sim;
    const Memory before = sim.GetMemory();
    Bytes data(108);
    // Steps of 3 give 108 different values even after wrapping at 256, so a byte stored in the
    // wrong place cannot go unnoticed.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0x11 + 3 * i);
    const Bytes request = WindowWrite(0x01, 0x241B, data);
    // 7 bytes of header, 108 of data and 2 of CRC.
    ASSERT_EQ(request.size(), 117u);

    EXPECT_EQ(Ask(sim, request), Framed({0x01, 0x10, 0x00, 0x48, 0x24, 0x1B}));
    const Memory after = sim.GetMemory();
    for (std::size_t b = 0; b < 1024; ++b) {
        // Units 36 to 62 are bytes 144 to 251. The first and the last byte outside, 143 and 252,
        // guard against a write that is off by one.
        if (b < 144 || b >= 252) {
            ASSERT_EQ(after[b], before[b]) << b;
        }
    }
    // The unit sent as 11 14 17 1A is kept as 1A 17 14 11.
    EXPECT_EQ(after[144], 0x1A);
    EXPECT_EQ(after[145], 0x17);
    EXPECT_EQ(after[146], 0x14);
    EXPECT_EQ(after[147], 0x11);
    EXPECT_EQ(Data(Ask(sim, Framed({0x01, 0x03, 0x00, 0x48, 0x24, 0x1B}))), data);
    EXPECT_EQ(sim.Stats().configWrites, 1u);
}

TEST(SimulatorAnswer, ExceptionRepliesCarryTheStandardCodes) {
    struct Case {
        const char* what;
        Bytes request;  // without CRC
        uint8_t function;
        uint8_t code;
    };
    // The pairs show which check comes first. Function 16 at 0x0021 gives an illegal address when
    // its counts agree, but an illegal value when 2 registers come with 2 bytes. A read of 126
    // registers is one above the Modbus limit of 125. 0xFFFF plus two registers must not wrap
    // round to register 0, and window quantity 0xFF02 would need a unit 256.
    const Case cases[] = {
        {"function 4", {0x01, 0x04, 0x00, 0x31, 0x00, 0x02}, 0x04, ExIllegalFunction},
        {"function 1", {0x01, 0x01, 0x00, 0x00, 0x00, 0x01}, 0x01, ExIllegalFunction},
        {"function 0x41", {0x01, 0x41}, 0x41, ExIllegalFunction},
        {"read of an unmapped register", {0x01, 0x03, 0x00, 0x40, 0x00, 0x02}, 0x03, ExIllegalAddress},
        {"read running past the version", {0x01, 0x03, 0x00, 0x5E, 0x00, 0x03}, 0x03, ExIllegalAddress},
        {"read of the password", {0x01, 0x03, 0x00, 0x21, 0x00, 0x01}, 0x03, ExIllegalAddress},
        {"read past register 0xFFFF", {0x01, 0x03, 0xFF, 0xFF, 0x00, 0x02}, 0x03, ExIllegalAddress},
        {"read of no register", {0x01, 0x03, 0x00, 0x5E, 0x00, 0x00}, 0x03, ExIllegalValue},
        {"read of 126 registers", {0x01, 0x03, 0x00, 0x5E, 0x00, 0x7E}, 0x03, ExIllegalValue},
        {"window read of no unit", {0x01, 0x03, 0x00, 0x48, 0x10, 0x00}, 0x03, ExIllegalValue},
        {"window read past unit 255", {0x01, 0x03, 0x00, 0x48, 0xFF, 0x02}, 0x03, ExIllegalValue},
        {"window read of 63 units", {0x01, 0x03, 0x00, 0x48, 0x00, 0x3F}, 0x03, ExIllegalValue},
        {"read frame of 9 bytes", {0x01, 0x03, 0x00, 0x5E, 0x00, 0x02, 0x00}, 0x03, ExIllegalValue},
        {"write of an unmapped register", {0x01, 0x06, 0x00, 0x35, 0x00, 0x01}, 0x06, ExIllegalAddress},
        {"write of the version", {0x01, 0x06, 0x00, 0x5E, 0x00, 0x01}, 0x06, ExIllegalAddress},
        {"restart with 2", {0x01, 0x06, 0x00, 0x33, 0x00, 0x02}, 0x06, ExIllegalValue},
        {"commit with 0", {0x01, 0x06, 0x00, 0x34, 0x00, 0x00}, 0x06, ExIllegalValue},
        {"function 16 elsewhere",
         {0x01, 0x10, 0x00, 0x21, 0x00, 0x01, 0x02, 0x12, 0x34},
         0x10,
         ExIllegalAddress},
        {"function 16 count mismatch",
         {0x01, 0x10, 0x00, 0x21, 0x00, 0x02, 0x02, 0x12, 0x34},
         0x10,
         ExIllegalValue},
        {"window write, bytes for 1 unit of 2",
         {0x01, 0x10, 0x00, 0x48, 0x00, 0x02, 0x04, 1, 2, 3, 4},
         0x10,
         ExIllegalValue},
        {"window write of no unit", {0x01, 0x10, 0x00, 0x48, 0x05, 0x00, 0x00}, 0x10, ExIllegalValue},
        {"window write past unit 255",
         {0x01, 0x10, 0x00, 0x48, 0xFF, 0x02, 0x08, 1, 2, 3, 4, 5, 6, 7, 8},
         0x10,
         ExIllegalValue},
        {"byte count beyond the frame",
         {0x01, 0x10, 0x00, 0x48, 0x00, 0x01, 0x08, 1, 2, 3, 4},
         0x10,
         ExIllegalValue},
    };
    for (const Case& c : cases) {
        // A new simulator for each case, so the exception count must be exactly 1 and no earlier
        // case can have touched the memory.
        Simulator sim;
        const Memory before = sim.GetMemory();
        EXPECT_EQ(Ask(sim, Framed(c.request)),
                  Framed({0x01, static_cast<uint8_t>(c.function | 0x80), c.code}))
            << c.what;
        // A refused request may not leave part of its data behind, so the whole memory is
        // compared.
        EXPECT_EQ(sim.GetMemory(), before) << c.what;
        EXPECT_EQ(sim.Stats().exceptions, 1u) << c.what;
    }
}

TEST(SimulatorAnswer, StaysSilentForOthersAndForDamage) {
    struct Case {
        const char* what;
        Bytes frame;
    };
    // Silence has several grounds here: a foreign or broadcast address, a wrong CRC, a frame too
    // short to check, and service frames that are not commands. The last case ends in 0x57 instead
    // of 0x56, so its bytes add up to 1 and not to 0 in the low byte.
    const Case cases[] = {
        {"another address", Framed({0x02, 0x03, 0x00, 0x5E, 0x00, 0x02})},
        {"address 255", Framed({0xFF, 0x03, 0x00, 0x5E, 0x00, 0x02})},
        {"broadcast read", Framed({0x00, 0x03, 0x00, 0x5E, 0x00, 0x02})},
        {"broadcast of an unknown function", Framed({0x00, 0x04, 0x00, 0x5E, 0x00, 0x02})},
        {"one damaged byte", {0x01, 0x03, 0x00, 0x5F, 0x00, 0x02, 0xA5, 0xD9}},
        {"damaged CRC", {0x01, 0x03, 0x00, 0x5E, 0x00, 0x02, 0xA5, 0xD8}},
        {"three bytes", {0x01, 0x03, 0x00}},
        {"one byte", {0x01}},
        {"nothing", {}},
        {"a calibration answer", {0x35, 0xCA, 0x10, 0x00, 0x18, 0x73, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"a command frame with a wrong check byte",
         {0xCA, 0x35, 0x00, 0x00, 0x18, 0x73, 0x01, 0x00, 0x06, 0x09, 0x10, 0x57}},
    };
    for (const Case& c : cases) {
        Simulator sim;
        EXPECT_TRUE(Ask(sim, c.frame).empty()) << c.what;
    }
    Simulator sim;
    // A null pointer gives an empty answer even with a length of 8.
    EXPECT_TRUE(sim.Answer(nullptr, 8).empty());
    // A Modbus RTU frame has at most 256 bytes; 4096 are turned down although the first one
    // matches the address.
    const Bytes huge(4096, 0x01);
    EXPECT_TRUE(sim.Answer(huge.data(), huge.size()).empty());
}

TEST(SimulatorAnswer, BroadcastWritesAreIgnored) {
    Simulator sim;
    const Memory before = sim.GetMemory();
    // 0x04D2 is 1234. Carried out, it would show as lastPassword.
    EXPECT_TRUE(Ask(sim, Framed({0x00, 0x06, 0x00, 0x21, 0x04, 0xD2})).empty());
    EXPECT_TRUE(Ask(sim, Framed({0x00, 0x06, 0x00, 0x34, 0x00, 0x01})).empty());
    // Aimed at unit 0 with valid counts, so the address 0 is the one thing that keeps it from
    // changing the memory.
    EXPECT_TRUE(Ask(sim, WindowWrite(0x00, 0x0001, {0xDE, 0xAD, 0xBE, 0xEF})).empty());
    EXPECT_EQ(sim.GetMemory(), before);
    EXPECT_FALSE(sim.Stats().lastPassword.has_value());
    EXPECT_EQ(sim.Stats().commits, 0u);
    // Dropped frames are still counted, one for each of the three broadcasts.
    EXPECT_EQ(sim.Stats().ignored, 3u);
}

TEST(SimulatorAnswer, PasswordRestartAndCommitAreEchoedAndCounted) {
    Simulator sim;
    const Bytes password = Framed({0x01, 0x06, 0x00, 0x21, 0x27, 0x0F});  // 9999
    EXPECT_EQ(Ask(sim, password), password);
    // lastPassword is optional; while it is empty it compares unequal to any number, so this also
    // proves that the write was taken in.
    EXPECT_EQ(sim.Stats().lastPassword, 9999);
    EXPECT_EQ(sim.Stats().passwordWrites, 1u);

    const Bytes reset{0x01, 0x06, 0x00, 0x33, 0x00, 0x01, 0xB8, 0x05};
    EXPECT_EQ(Ask(sim, reset), reset);
    // The same frame again counts as a second restart; repeats are not merged.
    EXPECT_EQ(Ask(sim, reset), reset);
    const Bytes commit = Framed({0x01, 0x06, 0x00, 0x34, 0x00, 0x01});
    EXPECT_EQ(Ask(sim, commit), commit);
    EXPECT_EQ(sim.Stats().resets, 2u);
    EXPECT_EQ(sim.Stats().commits, 1u);
}

// A configuration write carries the address (byte 9) and the speed (byte 10); like the instrument,
// the simulator takes them when the write is committed, not before.
TEST(SimulatorAnswer, CommitMovesTheInstrumentToTheWrittenAddressAndSpeed) {
    Simulator sim(1);
    // A copy taken before the write; it supplies bytes 11 and 8, so the write changes nothing but
    // speed and address.
    Memory m = sim.GetMemory();
    // Unit 2 is bytes 8..11: averaging, address, speed, byte 11; most significant byte first.
    EXPECT_FALSE(Ask(sim, WindowWrite(0x01, 0x0201, {m[11], 5, 7, m[8]})).empty());
    EXPECT_EQ(sim.Address(), 1);
    const Bytes version = Framed({0x01, 0x03, 0x00, 0x5E, 0x00, 0x02});
    // The memory already holds address 7, but the instrument still answers at 1.
    EXPECT_FALSE(Ask(sim, version).empty());

    // The commit is answered from address 1, the one it was sent to, even though the simulator has
    // moved to 7 by the time the call returns.
    EXPECT_EQ(Ask(sim, Framed({0x01, 0x06, 0x00, 0x34, 0x00, 0x01})),
              Framed({0x01, 0x06, 0x00, 0x34, 0x00, 0x01}));
    EXPECT_EQ(sim.Address(), 7);
    EXPECT_EQ(sim.SpeedIndex(), 5);
    // The old address is given up at once; the same request now finds nobody.
    EXPECT_TRUE(Ask(sim, version).empty());
    const Bytes a = Ask(sim, Framed({0x07, 0x03, 0x00, 0x5E, 0x00, 0x02}));
    ASSERT_EQ(a.size(), 9u);
    EXPECT_EQ(a[0], 0x07);
}

// ---- the starting memory ----

TEST(SimulatorMemory, StartsAsAConfiguredInstrumentInEitherLayout) {
    // One version for each layout: the first has 4-byte entries, the second 2-byte ones.
    for (int32_t version : {0x015B0003, 0x01500052}) {
        const bool wide = IsLayout32(version);
        const Memory m = ConfiguredImage(version, 17, 2);
        EXPECT_EQ(m[0], 11) << "type K";
        EXPECT_EQ(m[1], 1) << "cold-junction compensation";
        EXPECT_EQ(m[6], 1) << "range set by hand";
        EXPECT_EQ(m[9], 17);
        EXPECT_EQ(m[10], 2);
        // Dphi = 8000 tenths; Iohi = 1000.
        EXPECT_EQ(m[36] | m[37] << 8, 8000);
        EXPECT_EQ(m[44] | m[45] << 8, 1000);
        // With 4-byte entries, byte 38 is the third byte of 8000 and therefore 0. With 2-byte
        // entries the value ends at byte 37, and byte 38 keeps 0xFF.
        EXPECT_EQ(m[38], wide ? 0x00 : 0xFF);
        // Set point 1 in input units, entry 10: 2500 tenths.
        const std::size_t sp1 = wide ? 176 + 4 * 10 : 176 + 2 * 10;
        // Entry 10 starts at byte 176 + 40 = 216 in the wide layout and at 176 + 20 = 196 in the
        // narrow one. The low 16 bits are enough for 2500.
        EXPECT_EQ(m[sp1] | m[sp1 + 1] << 8, 2500);
        // The next entry: byte 220 or 198.
        const std::size_t sp2 = wide ? 176 + 4 * 11 : 176 + 2 * 11;
        EXPECT_EQ(m[sp2] | m[sp2 + 1] << 8, 6000);
        // Relay channel 1 follows device 1 directly, channel 2 device 2 inversely, channel 3 the break.
        EXPECT_EQ(m[144], 1);
        EXPECT_EQ(m[151], 2);
        EXPECT_EQ(m[161], 1);
        // The version sits in the same four bytes in both layouts, unlike the set points above.
        EXPECT_EQ(m[679] << 24 | m[678] << 16 | m[677] << 8 | m[676], version);
        EXPECT_EQ(m[64], 0x2B);
        EXPECT_EQ(m[1023], 0xFF);
    }
}

TEST(SimulatorMemory, LiveValueFollowsTheRangeTheMemoryConfigures) {
    struct Case {
        const char* what;
        uint8_t mode;       // byte 6
        uint8_t type;       // byte 0
        int64_t low, high;  // thousandths
    };
    // Byte 6 chooses where the range comes from: 1 takes the limits stored in the memory, 0 the
    // full range of the sensor type, and 2 a fixed 0 to 100. A type that is not known falls back
    // to 0 to 100 as well. The stored 8000 tenths become 800000 thousandths.
    const Case cases[] = {
        {"range set by hand, 0..800", 1, 11, 0, 800000},
        {"full range of type K", 0, 11, -50000, 1300000},
        {"full range of type B", 0, 13, 300000, 1800000},
        {"conditional units 0..100", 2, 11, 0, 100000},
        {"unknown type", 0, 200, 0, 100000},
    };
    for (bool wide : {true, false}) {
        for (const Case& c : cases) {
            Memory m = ConfiguredImage(wide ? DefaultVersion : 0x01500052, 1, 3);
            // Overwrites two bytes of an otherwise complete image. Under mode 1 the limits still
            // come from the entries ConfiguredImage put there.
            m[6] = c.mode;
            m[0] = c.type;
            const SignalRange r = ConfiguredRange(m, wide);
            EXPECT_EQ(r.low, c.low) << c.what;
            EXPECT_EQ(r.high, c.high) << c.what;
            // Started at the opposite extremes, so the first sample sets both.
            int32_t lowest = INT32_MAX, highest = INT32_MIN;
            // 240 samples half a second apart cover 0 to 119.5 s. The time is handed in, so the
            // test does not wait.
            for (int t = 0; t < 240; ++t) {
                const int32_t v = LiveValue(m, wide, t * 0.5);
                lowest = std::min(lowest, v);
                highest = std::max(highest, v);
            }
            // Strictly inside: the live value may not touch either end of the range.
            EXPECT_GT(lowest, c.low) << c.what;
            EXPECT_LT(highest, c.high) << c.what;
            // It moves: over two minutes it sweeps more than half the range.
            EXPECT_GT(highest - lowest, (c.high - c.low) / 2) << c.what;
        }
    }
}

// ---- calibration frames ----

Bytes StartFrame(const char* code) {
    Bytes f{0x01};
    // Copies exactly nine characters and no terminator, so code must point to at least nine. With
    // the address and the CRC the frame has 12 bytes.
    f.insert(f.end(), code, code + 9);
    return Framed(f);
}

// Builds a 12-byte command frame: header CA 35, two zero bytes, the reference with its least
// significant byte first, then b8, 0x09 and the operation. It ends in a one-byte check sum and
// carries neither an address nor a CRC.
Bytes Command(uint32_t reference, uint8_t b8, uint8_t op) {
    Bytes f{0xCA,
            0x35,
            0x00,
            0x00,
            static_cast<uint8_t>(reference),
            static_cast<uint8_t>(reference >> 8),
            static_cast<uint8_t>(reference >> 16),
            static_cast<uint8_t>(reference >> 24),
            b8,
            0x09,
            op};
    unsigned sum = 0;
    for (uint8_t b : f) sum += b;
    // Makes the sum of all 12 bytes 0 in its low byte. For U1 the first eleven add up to 0x1AA, so
    // the check byte is 0x100 - 0xAA = 0x56. If the low byte is already 0, the cast turns 0x100
    // into 0.
    f.push_back(static_cast<uint8_t>(0x100 - (sum & 0xFF)));
    return f;
}

// Low byte of the sum; an intact command frame or answer gives 0.
uint8_t Sum(const Bytes& b) {
    unsigned s = 0;
    for (uint8_t x : b) s += x;
    return static_cast<uint8_t>(s);
}

TEST(SimulatorCalibration, CommandFramesOfTheTableAreRecognised) {
    // U1 and Stop exactly as the configurator sends them.
    EXPECT_EQ(Command(95000, 0x06, 0x10),
              (Bytes{0xCA, 0x35, 0x00, 0x00, 0x18, 0x73, 0x01, 0x00, 0x06, 0x09, 0x10, 0x56}));
    EXPECT_EQ(Command(0, 0x06, 0x17),
              (Bytes{0xCA, 0x35, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x09, 0x17, 0xDB}));
    const Bytes u1 = Command(95000, 0x06, 0x10);
    EXPECT_EQ(ClassifyServiceFrame(u1.data(), u1.size()), ServiceFrame::Command);
    const Bytes start = StartFrame(settings::CalibrationStartCode);
    EXPECT_EQ(ClassifyServiceFrame(start.data(), start.size()), ServiceFrame::Start);
    // One byte short: the check byte is missing, and 11 bytes are not taken for a command.
    Bytes shorter(u1.begin(), u1.end() - 1);
    EXPECT_EQ(ClassifyServiceFrame(shorter.data(), shorter.size()), ServiceFrame::None);
    // Length, address and CRC are right, so the blank alone keeps it from being a start frame.
    // Whether the code is the correct one is not decided here but when the frame is answered.
    Bytes badCode = StartFrame("ABC DEFGH");  // a blank is not a letter or digit
    EXPECT_EQ(ClassifyServiceFrame(badCode.data(), badCode.size()), ServiceFrame::None);
}

TEST(SimulatorCalibration, AnswersTellWhatWasDone) {
    struct Step {
        const char* what;
        Bytes frame;
        uint8_t op, status, open, points;
    };
    char wrong[10];
    // Nine characters and the terminator, which StartFrame does not copy.
    std::memcpy(wrong, settings::CalibrationStartCode, 10);
    // Picks a letter that differs from the real first one. Since it is still a letter, the frame
    // is recognised as a start frame and refused for its code, instead of being passed over in
    // silence.
    wrong[0] = wrong[0] == 'Z' ? 'Y' : 'Z';
    // The steps share one simulator and build on each other, so their order matters. U0, R1 and
    // Iout each add a point; NoRdy and the unknown operation do not. Stop closes calibration but
    // keeps the count at 3, and a second Stop finds it closed.
    const Step steps[] = {
        {"a point before Start", Command(5000, 0x06, 0x10), 0x10, CalNotOpen, 0, 0},
        {"Start with another code", StartFrame(wrong), 0x00, CalWrongCode, 0, 0},
        {"Start", StartFrame(settings::CalibrationStartCode), 0x00, CalDone, 1, 0},
        {"U0", Command(5000, 0x06, 0x10), 0x10, CalDone, 1, 1},
        {"R1", Command(310000, 0x06, 0x12), 0x12, CalDone, 1, 2},
        {"NoRdy", Command(0, 0x02, 0x16), 0x16, CalDone, 1, 2},
        {"an unknown operation", Command(0, 0x06, 0x20), 0x20, CalUnknownOperation, 1, 2},
        {"Iout", Command(0, 0x06, 0x13), 0x13, CalDone, 1, 3},
        {"Stop", Command(0, 0x06, 0x17), 0x17, CalDone, 0, 3},
        {"Stop again", Command(0, 0x06, 0x17), 0x17, CalNotOpen, 0, 3},
    };
    Simulator sim(9);  // the frames carry no address
    for (const Step& s : steps) {
        const Bytes a = Ask(sim, s.frame);
        ASSERT_EQ(a.size(), 12u) << s.what;
        EXPECT_EQ(a[0], 0x35) << s.what;
        EXPECT_EQ(a[1], 0xCA) << s.what;
        EXPECT_EQ(a[2], s.op) << s.what;
        EXPECT_EQ(a[3], s.status) << s.what;
        // Commands get their reference back in bytes 4 to 7. A start frame has code characters in
        // that place, so there is nothing to compare.
        if (s.frame[0] == 0xCA) {
            EXPECT_EQ(Bytes(a.begin() + 4, a.begin() + 8), Bytes(s.frame.begin() + 4, s.frame.begin() + 8))
                << s.what;
        }
        EXPECT_EQ(a[8], s.open) << s.what;
        EXPECT_EQ(a[9], s.points) << s.what;
        // Answers end in the same kind of check byte as commands, also when they answer a start
        // frame that came with a CRC.
        EXPECT_EQ(Sum(a), 0) << s.what;
    }
    // Refused frames count too: all ten steps are included.
    EXPECT_EQ(sim.Stats().serviceFrames, std::size(steps));
}

TEST(SimulatorCalibration, RestartClosesCalibration) {
    Simulator sim;
    Ask(sim, StartFrame(settings::CalibrationStartCode));
    EXPECT_TRUE(sim.CalibrationOpen());
    // Writing 1 to register 0x0033 is the restart; no Stop is sent before it, so the restart alone
    // has to close calibration.
    Ask(sim, Framed({0x01, 0x06, 0x00, 0x33, 0x00, 0x01}));
    EXPECT_FALSE(sim.CalibrationOpen());
}

// ---- byte faults ----

Bytes Respond(Simulator& sim, const Bytes& f) { return sim.Respond(f.data(), f.size()); }

const Bytes VersionRequest = Framed({0x01, 0x03, 0x00, 0x5E, 0x00, 0x02});
const Bytes VersionAnswer{0x01, 0x03, 0x04, 0x00, 0x03, 0x01, 0x5B, 0x4A, 0x58};

TEST(SimulatorFaults, WithoutFaultsRespondIsTheAnswer) {
    Simulator sim;
    EXPECT_EQ(Respond(sim, VersionRequest), VersionAnswer);
    EXPECT_EQ(sim.Stats().answersSent, 1u);
}

TEST(SimulatorFaults, NoAnswerAndDropEveryNth) {
    Simulator sim;
    Faults f;
    f.noAnswer = true;
    sim.SetFaults(f);
    EXPECT_TRUE(Respond(sim, VersionRequest).empty());
    // A held-back answer is counted, so a test can tell it from a request that was never
    // understood.
    EXPECT_EQ(sim.Stats().answersDropped, 1u);

    f.noAnswer = false;
    f.dropEvery = 3;
    sim.SetFaults(f);
    std::string pattern;
    // Every third answer is lost: numbers 3 and 6 of eight. The request that met noAnswer above
    // does not count towards the three, or the first gap would come one place earlier.
    for (int i = 0; i < 8; ++i) pattern += Respond(sim, VersionRequest).empty() ? '-' : 'A';
    EXPECT_EQ(pattern, "AA-AA-AA");
}

TEST(SimulatorFaults, DamagedCrcTruncationAndGarbage) {
    Simulator sim;
    Faults f;
    f.badCrc = true;
    sim.SetFaults(f);
    Bytes a = Respond(sim, VersionRequest);
    ASSERT_EQ(a.size(), VersionAnswer.size());
    EXPECT_FALSE(CrcIntact(a));
    // The first eight bytes are unchanged and the CRC fails, so the damage is in the last byte
    // alone.
    EXPECT_TRUE(std::equal(a.begin(), a.end() - 1, VersionAnswer.begin()));

    // Resets every field first, so that badCrc does not stay on together with the next fault.
    f = {};
    f.truncate = true;
    sim.SetFaults(f);
    EXPECT_EQ(Respond(sim, VersionRequest), Bytes(VersionAnswer.begin(), VersionAnswer.begin() + 4));

    f = {};
    f.garbage = 5;
    sim.SetFaults(f);
    a = Respond(sim, VersionRequest);
    ASSERT_EQ(a.size(), 5 + VersionAnswer.size());
    EXPECT_EQ(Bytes(a.begin() + 5, a.end()), VersionAnswer);
    // The first nine bytes are what a master reading just the expected length would take: five of
    // garbage and four of the answer. They must not pass for a frame.
    EXPECT_FALSE(CrcIntact(Bytes(a.begin(), a.begin() + 9)));
}

TEST(SimulatorFaults, ExceptionOnARegister) {
    Simulator sim;
    Faults f;
    // 0x0032 is the low half of the measured value. A read of two registers from 0x0031 touches
    // it, while a read of 0x0031 alone does not and gets its normal 7 bytes.
    f.exceptions[0x0032] = 4;
    f.exceptions[0x0048] = 6;
    f.exceptions[0x0034] = 9;
    sim.SetFaults(f);
    // Any request that touches the register gets the code; others go on as before.
    EXPECT_EQ(Respond(sim, Framed({0x01, 0x03, 0x00, 0x31, 0x00, 0x02})), Framed({0x01, 0x83, 0x04}));
    EXPECT_EQ(Respond(sim, Framed({0x01, 0x03, 0x00, 0x32, 0x00, 0x01})), Framed({0x01, 0x83, 0x04}));
    EXPECT_EQ(Respond(sim, Framed({0x01, 0x03, 0x00, 0x31, 0x00, 0x01})).size(), 7u);
    // The fault hangs on the window register itself, so it strikes whichever units are asked for,
    // and the write in the next line as well.
    EXPECT_EQ(Respond(sim, Framed({0x01, 0x03, 0x00, 0x48, 0xE0, 0x20})), Framed({0x01, 0x83, 0x06}));
    EXPECT_EQ(Respond(sim, WindowWrite(0x01, 0x0001, {1, 2, 3, 4})), Framed({0x01, 0x90, 0x06}));
    EXPECT_EQ(Respond(sim, Framed({0x01, 0x06, 0x00, 0x34, 0x00, 0x01})), Framed({0x01, 0x86, 0x09}));
    // The exception takes the place of the action: the refused commit was not carried out.
    EXPECT_EQ(sim.Stats().commits, 0u);
    EXPECT_EQ(Respond(sim, VersionRequest), VersionAnswer);
}

}  // namespace
}  // namespace vok::sim
