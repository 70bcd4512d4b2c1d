// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Every byte of a file's image is judged: the bytes the window does not show are either held to
// the rules of their shown siblings (the relay lists of channels 4 and 5 and of devices 4 and 5)
// or not taken at all, the instrument keeping its own (the set points of devices 4 and 5, those
// of the units not in force, the bytes no setting holds). A values object must name every shown
// setting.

#include "app/configuration_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "configured_image.h"
#include "params/input_types.h"
#include "params/setting_codec.h"

namespace vok {
namespace {

constexpr int32_t Old16 = Layout32Version - 1;  // 1.91.0001, the 16-bit layout
constexpr int32_t New32 = Layout32Version + 1;  // 1.91.0003, the 32-bit layout

struct Bytes {
    std::size_t from;
    std::vector<uint8_t> values;
};

Bytes Filled(std::size_t from, std::size_t to, uint8_t value) {
    return {from, std::vector<uint8_t>(to - from + 1, value)};
}

struct HostileCase {
    const char* name;
    int32_t version;
    std::vector<Bytes> file;        // what the file's image holds there
    int sRng = -1;                  // the file's range mode, when not the configured one
    const char* refusal = nullptr;  // nullptr: opened, the bytes the instrument's own
};

// The instrument's own bytes differ from the file's everywhere, so that a byte taken from the
// file shows.
TInstrument Instrument(int32_t version) {
    TInstrument in;
    in.SelectLayout(version);
    in.ED = sim::ConfiguredImage(version, 1, 3);
    for (std::size_t i : {11u, 14u, 20u, 31u, 50u, 51u, 54u, 55u, 56u, 63u, 174u, 175u}) in.ED[i] = 0x3C;
    for (std::size_t i = 176; i < 252; ++i) in.ED[i] = static_cast<uint8_t>(i);
    return in;
}

std::string FileText(int32_t version, const HostileCase& c) {
    TInstrument file;
    file.SelectLayout(version);
    file.ED = sim::ConfiguredImage(version, 1, 3);
    if (c.sRng >= 0) file.ED[RangeModeByte] = static_cast<uint8_t>(c.sRng);
    for (const Bytes& run : c.file) {
        for (std::size_t k = 0; k < run.values.size(); ++k) file.ED[run.from + k] = run.values[k];
    }
    return ConfigurationText(file);
}

const std::vector<HostileCase>& HostileCases() {
    static const std::vector<HostileCase> cases{
        {"ПУ 4: set point 0x7FFFFFFF (bytes 228..231)", New32, {{228, {0xFF, 0xFF, 0xFF, 0x7F}}}},
        {"ПУ 4: hysteresis in conditional units (bytes 208..211)", New32, {Filled(208, 211, 0x80)}},
        {"ПУ 5: hysteresis, 16-bit layout (bytes 214..215)", Old16, {{214, {0x00, 0x80}}}},
        {"ПУ 4: set point, 16-bit layout (bytes 202..203)", Old16, {{202, {0xFF, 0x7F}}}},
        {"conditional set point of ПУ 1 while input units are in force (176..179)",
         New32,
         {{176, {0xFF, 0xFF, 0xFF, 0x7F}}}},
        {"input-unit set point of ПУ 1 while conditional units are in force (216..219)",
         New32,
         {{216, {0xFF, 0xFF, 0xFF, 0x7F}}},
         3},
        {"conditional hysteresis of ПУ 2, 16-bit layout (188..189)", Old16, {{188, {0xFF, 0x7F}}}},
        {"byte 11", New32, {{11, {0x99}}}},
        {"bytes 14..31", New32, {Filled(14, 31, 0x99)}},
        {"bytes 56..63", New32, {Filled(56, 63, 0x99)}},
        {"upper halves of Icod and InRlin (50, 51, 54, 55)",
         New32,
         {Filled(50, 51, 0x99), Filled(54, 55, 0x99)}},
        {"bytes 174, 175 between the relays and the set points", Old16, {Filled(174, 175, 0x99)}},
        {"bytes 216..251, beyond the 16-bit layout's set points", Old16, {Filled(216, 251, 0x99)}},
        {"relay channel 4 at 7 (byte 162)",
         New32,
         {{162, {7}}},
         -1,
         "«r4Ch1»: байт 162 = 7 из «image»: такого пункта в списке нет (пункты 0..2)"},
        {"relay channel 5 at 0xFF (byte 173)",
         Old16,
         {{173, {0xFF}}},
         -1,
         "«r5ChA»: байт 173 = 255 из «image»: такого пункта в списке нет (пункты 0..2)"},
        {"channel 1 from threshold device 4 at 9 (byte 147)",
         New32,
         {{147, {9}}},
         -1,
         "«r1Ch4»: байт 147 = 9 из «image»: такого пункта в списке нет (пункты 0..2)"},
        {"channel 1 from threshold device 5 at 9 (byte 148)",
         Old16,
         {{148, {9}}},
         -1,
         "«r1Ch5»: байт 148 = 9 из «image»: такого пункта в списке нет (пункты 0..2)"},
    };
    return cases;
}

TEST(ConfigurationFile, EveryUnshownByteIsCheckedOrKeptByTheInstrument) {
    for (const HostileCase& c : HostileCases()) {
        SCOPED_TRACE(c.name);
        const TInstrument in = Instrument(c.version);
        const OpenedConfiguration opened = OpenConfigurationText(FileText(c.version, c), in, 1, 3);
        if (c.refusal != nullptr) {
            EXPECT_FALSE(opened.ok);
            EXPECT_EQ(opened.problem, c.refusal);
            continue;
        }
        ASSERT_TRUE(opened.ok) << opened.problem;
        for (const Bytes& run : c.file) {
            for (std::size_t k = 0; k < run.values.size(); ++k) {
                const std::size_t at = run.from + k;
                EXPECT_EQ(opened.ED[at], in.ED[at]) << "byte " << at << " is the instrument's own";
            }
        }
        if (c.sRng >= 0) {
            EXPECT_EQ(opened.ED[RangeModeByte], c.sRng) << "the file's range mode is taken";
        }
    }
}

// Each byte of what a write sends is the file's or the instrument's by the table's rule, in both
// layouts and both unit systems: the bytes of the rows the window shows (their set points in the
// units in force) and of the hidden relay lists come from the file, the rest stay.
TEST(ConfigurationFile, EachByteOfTheWrittenRangesIsTheFilesOrTheInstruments) {
    for (const int32_t version : {Old16, New32}) {
        for (const int mode : {1, 3}) {
            SCOPED_TRACE(std::to_string(version) + " sRng " + std::to_string(mode));
            TInstrument in = Instrument(version);
            HostileCase c{"", version, {}, mode};
            const std::string text = FileText(version, c);
            const OpenedConfiguration opened = OpenConfigurationText(text, in, 1, 3);
            ASSERT_TRUE(opened.ok) << opened.problem;
            TInstrument file;
            file.SelectLayout(version);
            file.ED = ParseConfigurationText(text).image;
            file.ED[AddressByte] = 1;
            file.ED[SpeedByte] = 3;
            TInstrument shown = in;
            shown.ED = opened.ED;
            const std::array<bool, 1024> given = FileGivenBytes(shown);
            int fromFile = 0, kept = 0;
            for (std::size_t i = 0; i < 1024; ++i) {
                if (!InWrittenRanges(i)) continue;
                if (given[i] || i == AddressByte || i == SpeedByte) {
                    EXPECT_EQ(opened.ED[i], file.ED[i]) << "byte " << i;
                    ++fromFile;
                } else {
                    EXPECT_EQ(opened.ED[i], in.ED[i]) << "byte " << i;
                    ++kept;
                }
            }
            EXPECT_GT(kept, 40) << "set points of devices 4 and 5 and of the other units, free bytes";
            EXPECT_GT(fromFile, 40);
        }
    }
}

TEST(ConfigurationFile, AValuesObjectMissingAKeyIsRefusedWithItsName) {
    TInstrument in;
    in.SelectLayout(New32);
    in.ED = sim::ConfiguredImage(New32, 1, 3);
    const std::string good = ConfigurationText(in);
    ASSERT_TRUE(OpenConfigurationText(good, in, 1, 3).ok);
    for (const char* key : {"sCh1", "SelMd", "CoolJunk", "r3ChA", "Icod", "Dplo", "Medt"}) {
        SCOPED_TRACE(key);
        const std::string entry = "\"" + std::string(key) + "\": ";
        const std::size_t found = good.find(entry);
        ASSERT_NE(found, std::string::npos);
        const std::size_t at = good.rfind('\n', found) + 1, end = good.find('\n', found);
        std::string text = good;
        text.erase(at, end - at + 1);
        // The entry before the last one loses its comma when the last is taken away.
        if (const std::size_t comma = text.find(",\n  },"); comma != std::string::npos) text.erase(comma, 1);
        const ParsedConfiguration parsed = ParseConfigurationText(text);
        EXPECT_FALSE(parsed.ok);
        EXPECT_EQ(parsed.problem, "в «values» нет параметра «" + std::string(key) + "»");
    }
    const std::size_t from = good.find("\"values\": {"), to = good.find("},", from);
    const ParsedConfiguration empty =
        ParseConfigurationText(good.substr(0, from) + "\"values\": {}" + good.substr(to + 1));
    EXPECT_FALSE(empty.ok);
    EXPECT_EQ(empty.problem, "в «values» нет параметра «SelMd»");
}

}  // namespace
}  // namespace vok
