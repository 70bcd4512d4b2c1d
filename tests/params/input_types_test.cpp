// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The constant tables of the settings pages: input types, list items, and the table of the
// controls bound to the image held to its invariants.
#include "params/input_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "params/setting_codec.h"

namespace vok {
namespace {

// The short code in an item's last parentheses, in the order of the input-type byte's values:
// a row out of place would configure another input than the one the operator chose.
constexpr std::string_view CodesInByteOrder[] = {
    "Cu65", "Cu63", "Cu61", "Cu85", "Cu83", "Cu81", "PtH5", "PtH1", "Ptb1", "FC",  "HE", "HA",
    "PP",   "Pr",   "BP",   "U20",  "U50",  "U100", "U1V",  "I020", "I420", "I05", "R"};

// Takes the text between the last '(' and the ')' that closes the item, so an item ending
// "R100/R0=1.3850  (Ptb1)" gives "Ptb1" whatever parentheses stand earlier in it. An item that
// doesn't end with ')' gives an empty view. The result points into the caller's characters, so the
// item has to outlive it.
std::string_view LastParenthesis(std::string_view item) {
    const auto open = item.rfind('(');
    const auto close = item.rfind(')');
    // The test of open also covers an empty item: there size() - 1 wraps round to npos and equals
    // close, so the second test alone would let it through.
    if (open == std::string_view::npos || close != item.size() - 1) return {};
    return item.substr(open + 1, close - open - 1);
}

TEST(InputTypes, EveryItemEndsWithItsCodeInTheOrderOfTheByte) {
    // Both sizes are asserted before the loop because it indexes both tables by code; a shorter
    // table has to end the test here rather than be read past its end.
    ASSERT_EQ(std::size(CodesInByteOrder), std::size_t{InputTypeCount});
    ASSERT_EQ(ListItems("SelMd").size(), std::size_t{InputTypeCount});
    for (int code = 0; code < InputTypeCount; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(LastParenthesis(InputTypeName(code)), CodesInByteOrder[code]);
        EXPECT_EQ(ListItems("SelMd")[static_cast<std::size_t>(code)], InputTypeName(code));
    }
}

// Voltage, current and resistance items state their range and unit ("0...20 мВ"); the limits the
// program enforces must be the stated ones.
TEST(InputTypes, RangeAndUnitAreTheOnesTheItemStates) {
    // Three groups: the low limit, the high limit, both with an optional minus, and the unit
    // standing before the next parenthesis. From "0...20 мА (" it takes 0, 20 and "мА".
    const std::regex stated(R"((-?\d+)\.\.\.(-?\d+) (\S+) \()");
    // Items without a stated range are skipped in the loop, so a change of wording could leave
    // nothing compared and still pass. The count at the end turns such a loss into a failure.
    int checked = 0;
    for (int code = 0; code < InputTypeCount; ++code) {
        const std::string item(InputTypeName(code));
        std::smatch m;
        if (!std::regex_search(item, m, stated)) continue;
        SCOPED_TRACE(item);
        EXPECT_EQ(RangeLow(code), std::stoi(m[1]));
        EXPECT_EQ(RangeHigh(code), std::stoi(m[2]));
        EXPECT_EQ(UnitText(code), m[3].str());
        ++checked;
    }
    EXPECT_EQ(checked, 8);  // U20 … U1V, the three currents, R
}

// Thermal inputs measure in degrees: copper resistors -50…200 °C, platinum -50…600 °C, and each
// thermocouple over its type's range, its type given by the standard's letter in the item.
TEST(InputTypes, ThermalInputsByMetalAndThermocoupleLetter) {
    struct Range {
        int32_t low, high;
    };
    const std::map<std::string, Range, std::less<>> byLetter{{"J", {-50, 1100}}, {"L", {-50, 600}},
                                                             {"K", {-50, 1300}}, {"S", {0, 1700}},
                                                             {"B", {300, 1800}}, {"A-1", {0, 2500}}};
    // The letter stands in the parentheses right before those of the code. The group takes
    // anything but ')', so "A-1" is caught as well as single letters.
    const std::regex letter(R"(^Термопара \S+ \(([^)]+)\) \()");
    int thermocouples = 0;
    for (int code = 0; code < InputTypeCount; ++code) {
        const std::string item(InputTypeName(code));
        const std::string_view id = LastParenthesis(item);
        SCOPED_TRACE(item);
        std::smatch m;
        Range expected{};
        // rfind with position 0 can match only at the start, so this asks whether the item begins
        // with the word. The first two letters of the code then tell copper from platinum.
        if (item.rfind("Термосопротивление ", 0) == 0 && id.substr(0, 2) == "Cu") {
            expected = {-50, 200};
        } else if (item.rfind("Термосопротивление ", 0) == 0 && id.substr(0, 2) == "Pt") {
            expected = {-50, 600};
        } else if (std::regex_search(item, m, letter)) {
            const auto found = byLetter.find(m[1].str());
            // Has to stop the test, not just record a failure, since the next line dereferences
            // the iterator. A letter missing from the map ends up here.
            ASSERT_NE(found, byLetter.end());
            expected = found->second;
            ++thermocouples;
        } else {
            // An item that fits none of the patterns may not be classed as a thermocouple;
            // otherwise a thermocouple with altered wording would slip past the range checks
            // unnoticed.
            EXPECT_NE(GroupOf(code), InputGroup::Thermocouple);
            continue;
        }
        EXPECT_EQ(RangeLow(code), expected.low);
        EXPECT_EQ(RangeHigh(code), expected.high);
        EXPECT_EQ(UnitText(code), "°C");
    }
    // Codes 9 to 14 are the six thermocouples and the map has six letters.
    EXPECT_EQ(thermocouples, static_cast<int>(byLetter.size()));
}

// Pins the exact bytes of the names, since the Latin M and its Cyrillic twin look the same on the
// screen and a doubled blank is easily lost in editing. Codes 0 to 5 are the copper items, 6 and 7
// the platinum ones with the Cyrillic letter, 8 the one written Pt100.
TEST(InputTypes, LatinMCyrillicPeAndDoubleBlanksKept) {
    for (int code = 0; code <= 5; ++code) {
        const std::string item(InputTypeName(code));
        EXPECT_NE(item.find("M  R100"), std::string::npos) << code;  // ASCII M, two blanks
    }
    for (int code = 6; code <= 7; ++code) {
        const std::string item(InputTypeName(code));
        EXPECT_NE(item.find("\xD0\x9F  R100"), std::string::npos) << code;  // Cyrillic П
        EXPECT_NE(item.find("1.3910  (Pt"), std::string::npos) << code;
    }
    EXPECT_NE(std::string(InputTypeName(8)).find("Pt100  R100/R0=1.3850  (Ptb1)"), std::string::npos);
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, the C
    // would be read as part of the escape after B0.
    EXPECT_EQ(UnitText(0),
              "\xC2\xB0"
              "C");  // degree sign and a Latin C
}

// Resistance covers two separate stretches, 0 to 8 and the last code 22; 9 to 14 are
// thermocouples, and 15 to 21, the voltages and currents, belong to no group. Codes past the table
// fall into None too.
TEST(InputTypes, GroupsByCodeRange) {
    for (int code = 0; code < 23; ++code) {
        const InputGroup expected = (code <= 8 || code == 22) ? InputGroup::Resistance
                                    : code <= 14              ? InputGroup::Thermocouple
                                                              : InputGroup::None;
        EXPECT_EQ(GroupOf(code), expected) << code;
    }
    EXPECT_EQ(GroupOf(23), InputGroup::None);
    EXPECT_EQ(GroupOf(255), InputGroup::None);
}

// Tries both sides of the table: -1 below it, 23 as the first code above it, 255 as the highest a
// byte can hold. The range expected is the widest span of the thermal inputs: -50 is their least
// low limit and 2500 the high limit of A-1.
TEST(InputTypes, UnknownCodesHaveNoItemNoUnitAndTheEnvelopeRange) {
    for (int code : {-1, 23, 100, 255}) {
        EXPECT_FALSE(IsKnownInputType(code));
        EXPECT_EQ(InputTypeName(code), "");
        EXPECT_EQ(UnitText(code), "");
        EXPECT_EQ(RangeLow(code), -50);
        EXPECT_EQ(RangeHigh(code), 2500);
    }
}

TEST(ListTables, ItemsOfEveryList) {
    using Items = std::vector<std::string>;
    EXPECT_EQ(ListItems("SelSh"),
              (Items{"2-проводная", "2-проводная с компенсацией", "3-проводная", "4-проводная"}));
    EXPECT_EQ(ListItems("MSqrt"), (Items{"Выключено", "Включено"}));
    EXPECT_EQ(ListItems("OutLm"), (Items{"0...20 мА", "4...20 мА", "0...5 мА", "Выключено"}));
    EXPECT_EQ(ListItems("IndB"), (Items{"Выкл.", "Вкл."}));
    EXPECT_EQ(ListItems("sRng"),
              (Items{"Входной полный", "Входной заданный", "Условный полный", "Условный заданный"}));
    EXPECT_EQ(ListItems("AnMd"), (Items{"Измермтельный", "Фиксированный"}));
    EXPECT_EQ(ListItems("Uf"), (Items{"0", "1", "2", "3"}));
    EXPECT_EQ(ListItems("Ind"),
              (Items{"Выключена", "Уставка 1", "Уставка 2", "Уставка 3", "Тип вх. сигнала", "°C"}));
    EXPECT_EQ(ListItems("DevSpd"), (Items{"2400", "4800", "9600", "19200", "38400", "57600", "115200"}));
    // The items are the numbers themselves, counted from 1, so the text is always one more than
    // the position: position 7 reads "8".
    const Items& medt = ListItems("Medt");
    ASSERT_EQ(medt.size(), 30u);
    EXPECT_EQ(medt.front(), "1");
    EXPECT_EQ(medt[7], "8");
    EXPECT_EQ(medt.back(), "30");
    const Items& address = ListItems("DevAdr");
    ASSERT_EQ(address.size(), 255u);
    EXPECT_EQ(address.front(), "1");
    EXPECT_EQ(address.back(), "255");
    // An unknown name gives an empty list instead of failing. The table test below relies on this
    // to tell that check marks and number fields have no items.
    EXPECT_TRUE(ListItems("NoSuchList").empty());
    EXPECT_EQ(SelShCaption, "Схема подллючения резистора");
    // The blank at the end belongs to the caption and must survive any trimming of the text.
    EXPECT_EQ(PanelTcCaption.back(), ' ');
}

// The table's own rules, whatever rows it has: each row is one control with its items or its
// field, inside the image in both layouts, on bytes no other row and nothing of the image's own
// map holds, with limits its bytes can hold.
constexpr int32_t Layouts[] = {Layout32Version - 1, Layout32Version};

TEST(SettingTable, EveryRowHasItsControl) {
    std::size_t lists = 0, fields = 0, marks = 0;
    for (const SettingControl& c : SettingControls()) {
        SCOPED_TRACE(std::string(c.name));
        // Compares addresses, not contents: the lookup must return this very row. Two rows of the
        // same name would fail here, as the lookup can return only one of them.
        EXPECT_EQ(FindSettingControl(c.name), &c);
        switch (c.kind) {
            case SettingKind::List:
                ++lists;
                EXPECT_FALSE(ListItems(c.name).empty());
                EXPECT_EQ(ListBinding(c.name), c.index);
                EXPECT_EQ(FindNumericField(c.name), nullptr);
                break;
            case SettingKind::Check:
                ++marks;
                EXPECT_TRUE(ListItems(c.name).empty());
                EXPECT_EQ(ListBinding(c.name), std::nullopt);
                break;
            case SettingKind::Number: {
                ++fields;
                const NumericField* f = FindNumericField(c.name);
                // Asserted because the lines below read through the pointer.
                ASSERT_NE(f, nullptr);
                EXPECT_EQ(f->index, c.index);
                EXPECT_EQ(f->setPointEntry, c.setPointEntry);
                EXPECT_EQ(f->decimals, c.decimals);
                EXPECT_EQ(f->maxLength, c.maxLength);
                EXPECT_EQ(f->scale, c.scale);
                // Ties the two columns together: two decimals go with a scale of 100, and any
                // other number of decimals with 10.
                EXPECT_EQ(c.scale, c.decimals == 2 ? 100 : 10) << "the scale follows the decimals";
                EXPECT_TRUE(ListItems(c.name).empty());
                EXPECT_TRUE(c.rule.limited) << "every number keeps limits";
                EXPECT_EQ(ScaleOf(c.limits), c.scale);
                break;
            }
        }
        // Only hidden numbers are the instrument's own; hidden lists are checked as shown ones.
        EXPECT_EQ(c.kept, c.caption.empty() && c.kind == SettingKind::Number);
    }
    // The loop checks that each row has its binding; equal counts check the other direction, that
    // no binding or field exists without a row.
    EXPECT_EQ(ListBindings().size(), lists);
    EXPECT_EQ(NumericFields().size(), fields);
    EXPECT_EQ(marks, 1u);
    EXPECT_EQ(FindNumericField("PswValue"), nullptr);
    // The address and the speed have item lists of their own, yet they are not bound to the image
    // as settings, so the lookup finds nothing for them.
    EXPECT_EQ(ListBinding("DevAdr"), std::nullopt);
    EXPECT_EQ(ListBinding("DevSpd"), std::nullopt);
}

// The bytes of a row in a layout: its value with a typed value's slot, and a set point's entry in
// conditional units too.
std::vector<std::pair<ParamIndex, int>> RowBytes(const TInstrument& in, const SettingControl& c) {
    // The slot may be wider than the value kept in it, and the wider of the two counts as
    // occupied, so that the range and overlap tests see the whole slot.
    const int width = std::max(ValueWidth(in, c), int{c.codec.slot});
    std::vector<std::pair<ParamIndex, int>> runs{{PlaceOf(in, c), width}};
    const ParamIndex conditional = in.IsLayout32() ? c.codec.conditional32 : c.codec.conditional16;
    // A negative index means that the row has no second entry in this layout.
    if (conditional >= 0) runs.emplace_back(conditional, width);
    return runs;
}

TEST(SettingTable, EveryOffsetLiesInsideTheImage) {
    for (const int32_t version : Layouts) {
        // The layout has to be selected before anything is asked of the record: the widths, the
        // places and the table of set-point entries all depend on it.
        TInstrument in;
        in.SelectLayout(version);
        for (const SettingControl& c : SettingControls()) {
            SCOPED_TRACE(std::string(c.name) + " in layout " + (in.IsLayout32() ? "32" : "16"));
            for (const auto& [at, width] : RowBytes(in, c)) {
                EXPECT_GE(at, 0);
                // The end of a run is exclusive: four bytes at 1020 end at 1024 and pass, at 1021
                // they don't.
                EXPECT_LE(at + width, 1024);
            }
            // A set point stands where the record's table of entries says, in both units.
            if (c.setPointEntry >= 0) {
                const auto entry = static_cast<std::size_t>(c.setPointEntry);
                EXPECT_EQ(PlaceOf(in, c), in.SetPointOffset[entry]);
                // The entry in conditional units stands ten places before the one in physical
                // units, so sCh1 with entry 10 pairs with 0 and gCh5 with 19 pairs with 9. The
                // assertion keeps the unsigned subtraction below from wrapping round.
                ASSERT_GE(entry, 10u);
                EXPECT_EQ(in.IsLayout32() ? c.codec.conditional32 : c.codec.conditional16,
                          in.SetPointOffset[entry - 10]);
            } else {
                // Rows that are not set points keep the same place in both layouts.
                EXPECT_EQ(PlaceOf(in, c), c.index);
            }
        }
    }
}

TEST(SettingTable, NoTwoRowsShareAByte) {
    for (const int32_t version : Layouts) {
        TInstrument in;
        in.SelectLayout(version);
        // Starts with the bytes that belong to the image itself, so a row that touches one is
        // reported like a clash between rows. The map is built anew for each layout, since the
        // same byte may serve different rows in the two.
        std::map<ParamIndex, std::string_view> owner{
            {AddressByte, "address"},      {SpeedByte, "speed"},          {VersionBytes, "version"},
            {VersionBytes + 1, "version"}, {VersionMinorByte, "version"}, {VersionMajorByte, "version"}};
        for (const SettingControl& c : SettingControls()) {
            for (const auto& [at, width] : RowBytes(in, c)) {
                for (ParamIndex i = at; i < at + width; ++i) {
                    // emplace leaves an existing entry alone and returns it, which lets the
                    // message name the first owner. A row whose own two runs overlap is caught as
                    // well.
                    const auto [it, fresh] = owner.emplace(i, c.name);
                    EXPECT_TRUE(fresh) << "byte " << i << " of " << c.name << " is " << it->second << "'s";
                }
            }
        }
    }
}

TEST(SettingTable, EveryLimitFitsItsBytes) {
    for (const SettingControl& c : SettingControls()) {
        if (c.kind != SettingKind::List) continue;
        // The byte of the last item is its position plus the offset: Medt has 30 items and an
        // offset of 1, so 29 + 1 = 30.
        const int highest = static_cast<int>(ListItems(c.name).size()) - 1 + c.codec.itemOffset;
        EXPECT_GE(c.codec.itemOffset, 0) << c.name;
        EXPECT_LE(highest, 255) << c.name << ": every item has a byte";
    }
    // Range words at the ends of what their bytes hold, both unit systems, every input type.
    for (const int32_t version : Layouts) {
        TInstrument in;
        in.SelectLayout(version);
        const bool wide = in.IsLayout32();
        const int64_t low = wide ? INT32_MIN : INT16_MIN, high = wide ? INT32_MAX : INT16_MAX;
        // One code of each sort: a copper resistor, a thermocouple, a current, the plain
        // resistance and an unknown code, which brings in the range -50 to 2500.
        for (const int type : {0, 13, 20, 22, 200}) {
            for (const bool conditional : {false, true}) {
                // Besides the full range, a reversed one and one only a single step wide are
                // tried, so the limits must hold whichever way round the range words stand.
                for (const auto& [a, b] :
                     {std::pair{low, high}, std::pair{high, low}, std::pair{int64_t{0}, int64_t{1}}}) {
                    LimitInputs inputs;
                    inputs.layout32 = wide;
                    inputs.conditional = conditional;
                    inputs.dplo = inputs.iolo = a;
                    inputs.dphi = inputs.iohi = b;
                    // The ranges are in whole units and the limits here in tenths: the unknown
                    // code gives -500 and 25000.
                    inputs.lo = int64_t{RangeLow(type)} * 10;
                    inputs.hi = int64_t{RangeHigh(type)} * 10;
                    for (const SettingControl& c : SettingControls()) {
                        if (c.kind != SettingKind::Number) continue;
                        const int bits = 8 * ValueWidth(in, c);
                        // The bounds follow from the width: two signed bytes hold -32768 to 32767,
                        // two unsigned ones 0 to 65535. The shifts are done in 64 bits so that a
                        // four-byte value doesn't overflow them.
                        const int64_t least = c.codec.isSigned ? -(int64_t{1} << (bits - 1)) : 0;
                        const int64_t most =
                            c.codec.isSigned ? (int64_t{1} << (bits - 1)) - 1 : (int64_t{1} << bits) - 1;
                        // 70000 lies beyond any two-byte value, signed or not, and the largest
                        // probes lie beyond four bytes, so the limiting has to happen before the
                        // number is narrowed.
                        for (const int64_t n : {int64_t{-1000000000000000}, int64_t{-70000}, int64_t{-1},
                                                int64_t{0}, int64_t{70000}, int64_t{1000000000000000}}) {
                            const int32_t limited = LimitEntry(c.rule, n, inputs);
                            EXPECT_GE(limited, least) << c.name << " " << n;
                            EXPECT_LE(limited, most) << c.name << " " << n;
                        }
                    }
                }
            }
        }
    }
}

// Where the instrument keeps each setting, as its memory map gives it: the table must agree.
TEST(SettingTable, TheInstrumentsMemoryMap) {
    // The places are written out here by hand instead of being taken from the table, so a row
    // moved by mistake can't carry its expected value along.
    const std::pair<std::string_view, ParamIndex> fixed[] = {
        {"SelMd", 0}, {"SelSh", 2}, {"MSqrt", 3}, {"OutLm", 4}, {"IndB", 5},     {"sRng", 6},
        {"AnMd", 7},  {"Medt", 8},  {"Uf", 12},   {"Ind", 13},  {"CoolJunk", 1},
    };
    for (const auto& [name, index] : fixed) EXPECT_EQ(FindSettingControl(name)->index, index) << name;
    EXPECT_EQ(FindSettingControl("Medt")->codec.itemOffset, 1);
    const std::string columns = "12345A";
    for (int channel = 1; channel <= 5; ++channel) {
        for (int source = 1; source <= 6; ++source) {
            const std::string name =
                "r" + std::to_string(channel) + "Ch" + columns[static_cast<std::size_t>(source - 1)];
            // Thirty bytes in a row from 144, six sources for each channel: r1Ch1 is at 144, r2ChA
            // at 144 + 6 + 5 = 155, and the last, r5ChA, at 173.
            EXPECT_EQ(ListBinding(name), 144 + 6 * (channel - 1) + (source - 1)) << name;
            EXPECT_EQ(ListItems(name), (std::vector<std::string>{"Выключен", "Прямая", "Инверсная"})) << name;
        }
    }
    struct Field {
        std::string_view name;
        ParamIndex index;
        int entry, decimals, maxLength;
    };
    // An entry of -1 marks a number that is not a set point and stays at its fixed index.
    const Field numbers[] = {
        {"InRlin", 52, -1, 2, 6}, {"Dplo", 32, -1, 1, 6}, {"Dphi", 36, -1, 1, 6},
        {"Iolo", 40, -1, 1, 0},   {"Iohi", 44, -1, 1, 0}, {"Icod", 48, -1, 2, 0},
    };
    for (const Field& f : numbers) {
        const SettingControl& c = *FindNumericControl(f.name);
        EXPECT_EQ(c.index, f.index) << f.name;
        EXPECT_EQ(c.setPointEntry, f.entry) << f.name;
        EXPECT_EQ(c.decimals, f.decimals) << f.name;
        EXPECT_EQ(c.maxLength, f.maxLength) << f.name;
    }
    for (int i = 1; i <= 5; ++i) {
        // The set points take entries without a gap: sCh1 to sCh5 have 10 to 14, gCh1 to gCh5 have
        // 15 to 19.
        for (const auto& [prefix, first] : {std::pair{"sCh", 9}, std::pair{"gCh", 14}}) {
            const SettingControl& c = *FindNumericControl(prefix + std::to_string(i));
            EXPECT_EQ(c.setPointEntry, first + i) << c.name;
            EXPECT_EQ(c.decimals, 1) << c.name;
            EXPECT_EQ(c.maxLength, 6) << c.name;
        }
    }
    // The totals close the map: ten of the fixed settings are lists, which with the thirty channel
    // sources makes 40, CoolJunk being the one check mark. Six plain numbers and ten set points
    // make 16. A row added to the table without an entry in this test shows up here.
    EXPECT_EQ(ListBindings().size(), 40u);
    EXPECT_EQ(NumericFields().size(), 16u);
}

}  // namespace
}  // namespace vok
