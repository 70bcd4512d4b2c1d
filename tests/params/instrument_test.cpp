// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The instrument record: factory images against the maker's tables, layouts, block copies and
// packing for the wire, state flags and the layout-aware parameter accessors.
#include "params/instrument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "support/params_fixture.h"

namespace vok {
namespace {

using test::HexBytes;

struct Listed {
    std::size_t first;
    std::string_view hex;
};

// An image built the way the tables give it: every byte not listed is 0xFF.
Image FromTable(std::initializer_list<Listed> rows) {
    Image image;
    image.fill(0xFF);
    // Rows are laid down in order, so of two overlapping rows the later one wins. std::copy checks
    // no bounds: a row has to end within the 1024 bytes of the image.
    for (const Listed& row : rows) {
        std::vector<uint8_t> bytes = HexBytes(row.hex);
        std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(row.first));
    }
    return image;
}

// Both factory images hold this run and the two below unchanged, so the expected tables share the
// constants.
constexpr std::string_view Carried64 =
    "2B CF 7F 3F CC 92 CA C5 A2 7E 7F 3F 2D 81 3F C3 0D 01 80 3F BD 66 52 C4 00 00 80 3F 00 00 00 00 "
    "D8 0A C9 30 18 57 CB 7D 04 A5 8D CC";
constexpr std::string_view Carried672 =
    "7F 00 DA 07 03 00 5A 01 08 00 00 01 11 31 00 00 00 00 00 00 00 00 00 00 85 00 00 00 00 00 00 00";
constexpr std::string_view Zero30 =
    "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";

TEST(FactoryImages, ByteExactAgainstTheTables) {
    // In layout16 a range slot is four bytes long but only its low half is listed: 80 0C is 3200,
    // and the FF FF after it is filler. Set point entries are two bytes each, so twenty of them
    // take bytes 176 to 215.
    const Image expected16 = FromTable({
        {0, "16 00 03 00 01 00 00 00 08 01 03 00 03 04"},
        {32, "00 00 FF FF 80 0C FF FF 00 00 FF FF E8 03 FF FF 00 00 FF FF 00 00"},
        {60, "00 00 FF FF"},
        {64, Carried64},
        {144, Zero30},
        {176,
         "00 00 00 00 00 00 00 00 00 00 0A 00 0A 00 0A 00 0A 00 0A 00 00 00 00 00 00 00 00 00 00 00 "
         "0A 00 0A 00 0A 00 0A 00 0A 00"},
        {672, Carried672},
    });
    std::string entries32;
    // Twenty entries of four bytes take bytes 176 to 255. Entries 0-4 and 10-14 start at 0,
    // entries 5-9 and 15-19 at 1. The trailing space of each piece keeps the joined hex pairs
    // apart.
    for (int entry = 0; entry < 20; ++entry) entries32 += entry % 10 < 5 ? "00 00 00 00 " : "01 00 00 00 ";
    const Image expected32 = FromTable({
        {0, "16 01 03 00 01 01 00 00 08 01 03 00 03 04"},
        {32,
         "00 00 00 00 80 0C 00 00 00 00 00 00 E8 03 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {64, Carried64},
        {144, Zero30},
        {176, entries32},
        {672, Carried672},
    });
    for (std::size_t i = 0; i < expected16.size(); ++i) {
        ASSERT_EQ(FactoryImage16[i], expected16[i]) << "FactoryImage16 byte " << i;
        ASSERT_EQ(FactoryImage32[i], expected32[i]) << "FactoryImage32 byte " << i;
    }
}

TEST(FactoryImages, ReadAsParametersGiveTheDocumentedDefaults) {
    struct Case {
        int32_t version;
        uint8_t coolJunk, breakIndication;
        int32_t hysteresis;
    };
    // The two versions are neighbours, one on each side of the layout switch. The raw hysteresis
    // counts tenths, so layout16 starts with 10, which is 1.0, and layout32 with 1, which is 0.1.
    for (const Case c : {Case{Layout32Version - 1, 0, 0, 10}, Case{Layout32Version, 1, 1, 1}}) {
        TInstrument in;
        in.SelectLayout(c.version);
        SCOPED_TRACE(c.version);
        EXPECT_EQ(in.ED[0], 22);
        EXPECT_EQ(in.ED[1], c.coolJunk);
        EXPECT_EQ(in.ED[5], c.breakIndication);
        EXPECT_EQ(in.ReadRangeWord(32), 0);
        EXPECT_EQ(in.ReadRangeWord(36), 3200);
        EXPECT_EQ(in.ReadRangeWord(40), 0);
        EXPECT_EQ(in.ReadRangeWord(44), 1000);
        for (int entry = 0; entry < 20; ++entry) {
            EXPECT_EQ(in.ReadSetPoint(entry), entry % 10 < 5 ? 0 : c.hysteresis) << "entry " << entry;
        }
        // 1.90.0003 in both.
        EXPECT_EQ(in.ED[679], 1);
        EXPECT_EQ(in.ED[678], 90);
        EXPECT_EQ(in.ReadU16(676), 3);
    }
}

TEST(Instrument, StartsWithLayout16AndItsFactoryImage) {
    TInstrument in;
    // 77 is an offset neither layout would put there (182 or 188), so it shows whether the table
    // was rebuilt.
    in.SetPointOffset[3] = 77;  // InitDefaults leaves the offsets alone
    in.InitDefaults();
    EXPECT_EQ(in.Version, 0x015B0000);
    EXPECT_FALSE(in.IsLayout32());
    EXPECT_EQ(in.Factory, &FactoryImage16);
    EXPECT_EQ(in.EE, FactoryImage16);
    EXPECT_EQ(in.ED, FactoryImage16);
    EXPECT_EQ(in.SetPointOffset[3], 77);
    EXPECT_EQ(in.Port, 0);
}

TEST(Instrument, CreateInstrumentMakesOneRecordWithTheDefaults) {
    TInstrument& first = CreateInstrument();
    EXPECT_EQ(first.Version, InitialVersion);
    EXPECT_EQ(first.ED, FactoryImage16);
    // The record outlives the test and is shared by the whole process. Port 7 is a mark that a
    // second creation would wipe, and it is cleared at the end so that it does not reach other
    // tests.
    first.SetPort(7);
    TInstrument& second = CreateInstrument();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.Port, 7);  // not made again
    first.ClearPort();
}

TEST(Instrument, SelectLayoutByVersion) {
    struct Case {
        int32_t version;
        bool layout32;
        const Image* factory;
        int16_t entry19;
    };
    // Entry 19 starts at 176 + 19 * 2 = 214 with two-byte entries and at 176 + 19 * 4 = 252 with
    // four-byte ones, so the last column pins the entry width.
    const Case cases[] = {
        {0x015B0001, false, &FactoryImage16, 214},
        {0x015B0002, true, &FactoryImage32, 252},
        {0x7FFFFFFF, true, &FactoryImage32, 252},
        {-1, false, &FactoryImage16, 214},  // signed comparison: a "negative" version is old
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        TInstrument in;
        in.InitDefaults();
        // Different fillers in EE and ED reveal an image that SelectLayout did not replace. Both
        // are overwritten in full, so edits made before the call are lost.
        in.EE.fill(0x11);
        in.ED.fill(0x22);
        in.SelectLayout(c.version);
        EXPECT_EQ(in.Version, c.version);
        EXPECT_EQ(in.IsLayout32(), c.layout32);
        EXPECT_EQ(in.Factory, c.factory);
        EXPECT_EQ(in.EE, *c.factory);
        EXPECT_EQ(in.ED, *c.factory);
        EXPECT_EQ(in.SetPointOffset[0], 176);
        EXPECT_EQ(in.SetPointOffset[1], c.layout32 ? 180 : 178);
        EXPECT_EQ(in.SetPointOffset[19], c.entry19);
    }
}

TEST(Instrument, ReloadFactoryKeepsTheVersionAndRestoresBothImages) {
    TInstrument in;
    in.SelectLayout(Layout32Version);
    in.ED[0] = 5;
    in.EE[700] = 0;
    // ReloadFactory goes by the layout in force: the version stays at Layout32Version, so both
    // images come from FactoryImage32 and not from the layout16 image that InitDefaults loads.
    in.ReloadFactory();
    EXPECT_EQ(in.Version, Layout32Version);
    EXPECT_EQ(in.ED, FactoryImage32);
    EXPECT_EQ(in.EE, FactoryImage32);
}

TEST(Instrument, TakeReadBlockReversesEachWordIntoEEOnly) {
    TInstrument in;
    in.SelectLayout(Layout32Version);
    std::array<uint8_t, 128> data{};
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i + 1);
    data[0] = 0x12;
    data[1] = 0x34;
    data[2] = 0x56;
    data[3] = 0x78;
    // The second argument holds the first word in its high byte and the word count in its low
    // byte: 0x2020 is 32 words from word 32, which is byte 32 * 4 = 128. The wire bytes 12 34 56
    // 78 become 78 56 34 12, the little-endian form of 0x12345678.
    in.TakeReadBlock(data.data(), 0x2020);
    EXPECT_EQ(in.ED, FactoryImage32);
    EXPECT_EQ(in.EE[128], 0x78);
    EXPECT_EQ(in.EE[129], 0x56);
    EXPECT_EQ(in.EE[130], 0x34);
    EXPECT_EQ(in.EE[131], 0x12);
    for (std::size_t word = 1; word < 32; ++word) {
        for (std::size_t b = 0; b < 4; ++b) {
            ASSERT_EQ(in.EE[128 + 4 * word + b], data[4 * word + 3 - b]) << "word " << word << " byte " << b;
        }
    }
    // Nothing outside words 32..63.
    for (std::size_t i = 0; i < 1024; ++i) {
        if (i < 128 || i >= 256) {
            ASSERT_EQ(in.EE[i], FactoryImage32[i]) << i;
        }
    }
}

TEST(Instrument, EightBlocksOfAReadFillTheWholeImage) {
    TInstrument in;
    in.InitDefaults();
    std::array<uint8_t, 1024> wire{};
    Image expected{};
    for (std::size_t k = 0; k < 256; ++k) {
        for (std::size_t b = 0; b < 4; ++b) {
            wire[4 * k + b] = static_cast<uint8_t>(k * 7 + b * 3 + 1);
            expected[4 * k + 3 - b] = wire[4 * k + b];
        }
    }
    // Block i starts at word 32 * i. The shift binds tighter than the OR, so block 7 gives 224 <<
    // 8 | 32 = 0xE020.
    for (int i = 0; i < 8; ++i) in.TakeReadBlock(wire.data() + 128 * i, (i * 32) << 8 | 32);
    EXPECT_EQ(in.EE, expected);
    // ED keeps its contents until AcceptRead copies EE over it, so a read that stops halfway costs
    // no edits.
    EXPECT_EQ(in.ED, FactoryImage16);
    in.AcceptRead();
    EXPECT_EQ(in.ED, expected);
}

TEST(Instrument, TakeReadBlockStopsAtTheEndOfTheImage) {
    TInstrument in;
    in.InitDefaults();
    // The buffer is as long as the count of 255 words claims. From word 250 only six words still
    // fit, so 24 bytes change and the other 249 words are dropped.
    std::array<uint8_t, 4 * 255> data;
    data.fill(0xAB);
    in.TakeReadBlock(data.data(), 250 << 8 | 255);  // words 250..255 only
    for (std::size_t i = 0; i < 1000; ++i) ASSERT_EQ(in.EE[i], FactoryImage16[i]) << i;
    for (std::size_t i = 1000; i < 1024; ++i) ASSERT_EQ(in.EE[i], 0xAB) << i;
}

TEST(Instrument, PackSwapsTheHalvesOfEachWord) {
    TInstrument in;
    in.InitDefaults();
    in.ED[0] = 0x78;
    in.ED[1] = 0x56;
    in.ED[2] = 0x34;
    in.ED[3] = 0x12;
    std::array<uint8_t, 1024> out{};
    // 0x12345678 lies in ED as 78 56 34 12. Packing exchanges the 16-bit halves and keeps the byte
    // order inside each half, which gives 34 12 78 56.
    in.PackEdited(out.data(), out.size());
    EXPECT_EQ(out[0], 0x34);
    EXPECT_EQ(out[1], 0x12);
    EXPECT_EQ(out[2], 0x78);
    EXPECT_EQ(out[3], 0x56);
    // Read as little-endian 16-bit values: high half of the word first, then the low half.
    EXPECT_EQ(out[0] | out[1] << 8, 0x1234);
    EXPECT_EQ(out[2] | out[3] << 8, 0x5678);
    for (std::size_t k = 1; k < 256; ++k) {
        ASSERT_EQ(out[4 * k], in.ED[4 * k + 2]);
        ASSERT_EQ(out[4 * k + 1], in.ED[4 * k + 3]);
        ASSERT_EQ(out[4 * k + 2], in.ED[4 * k]);
        ASSERT_EQ(out[4 * k + 3], in.ED[4 * k + 1]);
    }

    // PackFactory packs the factory image in force, whatever ED holds; a shorter length packs
    // only that many bytes.
    in.SelectLayout(Layout32Version);
    // Zeroes in ED show whether the bytes come from there, and 0xEE in the output marks what lies
    // past the requested length. The factory bytes 16 01 03 00 come out as 03 00 16 01.
    in.ED.fill(0);
    std::array<uint8_t, 12> head;
    head.fill(0xEE);
    in.PackFactory(head.data(), 8);
    const std::array<uint8_t, 12> expected{0x03, 0x00, 0x16, 0x01, 0x00, 0x00,
                                           0x01, 0x01, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(head, expected);
}

TEST(Instrument, PackedImageReadBackGivesTheImage) {
    // What a write sends, read by the instrument and returned by a read, is the image again.
    TInstrument in;
    in.InitDefaults();
    for (std::size_t i = 0; i < 1024; ++i) in.ED[i] = static_cast<uint8_t>(i * 31 + 5);
    std::array<uint8_t, 1024> packed{};
    in.PackEdited(packed.data(), packed.size());
    std::array<uint8_t, 1024> wire{};
    // Traced for one word b0 b1 b2 b3: packing gives b2 b3 b0 b1, the high byte first gives b3 b2
    // b1 b0, and TakeReadBlock reverses that to b0 b1 b2 b3.
    for (std::size_t v = 0; v < 512; ++v) {  // each 16-bit value sent high byte first
        wire[2 * v] = packed[2 * v + 1];
        wire[2 * v + 1] = packed[2 * v];
    }
    for (int i = 0; i < 8; ++i) in.TakeReadBlock(wire.data() + 128 * i, (i * 32) << 8 | 32);
    EXPECT_EQ(in.EE, in.ED);
}

TEST(Instrument, AcceptWriteCopiesEDIntoEE) {
    TInstrument in;
    in.InitDefaults();
    in.ED[300] = 0x42;
    in.AcceptWrite();
    EXPECT_EQ(in.EE, in.ED);
}

TEST(Instrument, StateMasks) {
    Instrument in;
    EXPECT_EQ(in.state, 0);
    in.SetState(stConnected);
    EXPECT_TRUE(in.HasState(stConnected));
    // HasState wants every bit of the mask, so the single flag set so far does not satisfy the two
    // bits of 0x05.
    EXPECT_FALSE(in.HasState(0x05));
    in.SetState(0x05);
    EXPECT_TRUE(in.HasState(stConnected | stIdentified));
    in.SetState(stMeasuring | stLinkTest | stConfigRead);
    EXPECT_EQ(in.state, 0x1F);
    // The mask clears every flag set here except stMeasuring.
    in.ClearState(stDisconnectMask);
    EXPECT_EQ(in.state, stMeasuring);
    EXPECT_TRUE(in.HasState(0));
}

TEST(Instrument, Port) {
    TInstrument in;
    EXPECT_EQ(in.GetPort(), 0);
    in.SetPort(255);
    EXPECT_EQ(in.GetPort(), 255);
    in.ClearPort();
    EXPECT_EQ(in.GetPort(), 0);
}

TEST(Instrument, AccessorsAreLittleEndianAndLayoutAware) {
    TInstrument in;
    in.SelectLayout(Layout32Version - 1);
    in.WriteS32(40, -2);
    EXPECT_EQ(in.ED[40], 0xFE);
    EXPECT_EQ(in.ED[43], 0xFF);
    // WriteS32 stores all four bytes even in layout16: 0x00012345 becomes 45 23 01 00. For a range
    // slot only the reading width depends on the layout.
    in.WriteS32(44, 0x00012345);
    EXPECT_EQ(in.ED[44], 0x45);
    EXPECT_EQ(in.ED[45], 0x23);
    EXPECT_EQ(in.ED[46], 0x01);
    // layout16: the low half, signed.
    EXPECT_EQ(in.ReadRangeWord(44), 0x2345);
    // The low half 0x8000 has its sign bit set: as signed 16 bits it is -32768, as unsigned 32768,
    // and the full 32 bits are 98304.
    in.WriteS32(44, 0x00018000);
    EXPECT_EQ(in.ReadRangeWord(44), -32768);
    EXPECT_EQ(in.ReadLow16(44), -32768);
    EXPECT_EQ(in.ReadU16(44), 0x8000);
    // The version is set directly because SelectLayout would reload the factory images and lose
    // the bytes just written.
    in.Version = Layout32Version;  // the same bytes read with the 32-bit width
    EXPECT_EQ(in.ReadRangeWord(44), 0x00018000);
    EXPECT_EQ(in.ReadLow16(44), -32768);

    in.WriteU16(52, 0xBEEF);
    EXPECT_EQ(in.ED[52], 0xEF);
    EXPECT_EQ(in.ED[53], 0xBE);
    EXPECT_EQ(in.ReadU16(52), 0xBEEF);
}

TEST(Instrument, SetPointWritesTouchOnlyTheirEntry) {
    for (const int32_t version : {Layout32Version - 1, Layout32Version}) {
        TInstrument in;
        in.SelectLayout(version);
        const Image before = in.ED;
        in.WriteSetPoint(11, -1234);
        EXPECT_EQ(in.ReadSetPoint(11), -1234);
        EXPECT_EQ(in.ReadSetPoint(10), 0);
        EXPECT_EQ(in.ReadSetPoint(12), 0);
        // Entry 11 starts at 176 + 22 = 198 in layout16 and at 176 + 44 = 220 in layout32. The
        // value is negative because a write that is too wide would then spill FF bytes into entry
        // 12.
        const std::size_t first = static_cast<std::size_t>(in.SetPointOffset[11]);
        const std::size_t width = in.IsLayout32() ? 4 : 2;
        for (std::size_t i = 0; i < 1024; ++i) {
            if (i < first || i >= first + width) {
                ASSERT_EQ(in.ED[i], before[i]) << "byte " << i;
            }
        }
    }
}

TEST(Instrument, AccessOutsideTheImageIsIgnored) {
    TInstrument in;
    in.InitDefaults();
    const Image before = in.ED;
    // A write that does not fit is dropped as a whole: WriteS32 at 1022 needs bytes 1022 to 1025
    // and must not store even the two that exist. Set point entries run from 0 to 19, so 20 is out
    // too.
    in.WriteS32(1022, -1);
    in.WriteU16(1023, 0);
    in.WriteU16(-1, 0);
    in.WriteSetPoint(20, 5);
    EXPECT_EQ(in.ED, before);
    EXPECT_EQ(in.ReadRangeWord(1023), 0);
    EXPECT_EQ(in.ReadRangeWord(1022), -1);  // 16 bits still fit there in layout16
    in.Version = Layout32Version;
    EXPECT_EQ(in.ReadRangeWord(1021), 0);
    EXPECT_EQ(in.ReadU16(1023), 0);
    EXPECT_EQ(in.ReadSetPoint(-1), 0);
}

}  // namespace
}  // namespace vok

// The two version registers as a reply carries them: the build number first, then major and
// minor; every byte lands in its own place.
TEST(VersionOfRegisters, PutsMajorMinorAboveTheBuild) {
    struct Case {
        std::array<uint8_t, 4> registers;
        int32_t version;
    };
    // Bytes 2 and 3 form the upper half, bytes 0 and 1 the lower: 00 52 01 50 gives 0x0150 above
    // 0x0052. The last row shows that a byte with its high bit set does not sign-extend into the
    // bytes above it.
    const Case cases[] = {
        {{0x00, 0x52, 0x01, 0x50}, 0x01500052},  // 1.80.0082, the lowest accepted
        {{0x00, 0x00, 0x01, 0x5B}, vok::InitialVersion}, {{0x00, 0x02, 0x01, 0x5B}, vok::Layout32Version},
        {{0x12, 0x34, 0x56, 0x78}, 0x56781234},          {{0xFF, 0xFE, 0x7F, 0xFD}, 0x7FFDFFFE},
    };
    for (const Case& c : cases) EXPECT_EQ(vok::VersionOfRegisters(c.registers.data()), c.version);
}
