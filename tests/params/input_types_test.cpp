// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The constant tables of the settings pages: input types, list items, bindings and fields.
#include "params/input_types.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>

namespace vok {
namespace {

// The short code in an item's last parentheses, in the order of the input-type byte's values:
// a row out of place would configure another input than the one the operator chose.
constexpr std::string_view CodesInByteOrder[] = {
    "Cu65", "Cu63", "Cu61", "Cu85", "Cu83", "Cu81", "PtH5", "PtH1", "Ptb1", "FC",  "HE", "HA",
    "PP",   "Pr",   "BP",   "U20",  "U50",  "U100", "U1V",  "I020", "I420", "I05", "R"};

std::string_view LastParenthesis(std::string_view item) {
    const auto open = item.rfind('(');
    const auto close = item.rfind(')');
    if (open == std::string_view::npos || close != item.size() - 1) return {};
    return item.substr(open + 1, close - open - 1);
}

TEST(InputTypes, EveryItemEndsWithItsCodeInTheOrderOfTheByte) {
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
    const std::regex stated(R"((-?\d+)\.\.\.(-?\d+) (\S+) \()");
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
    const std::regex letter(R"(^Термопара \S+ \(([^)]+)\) \()");
    int thermocouples = 0;
    for (int code = 0; code < InputTypeCount; ++code) {
        const std::string item(InputTypeName(code));
        const std::string_view id = LastParenthesis(item);
        SCOPED_TRACE(item);
        std::smatch m;
        Range expected{};
        if (item.rfind("Термосопротивление ", 0) == 0 && id.substr(0, 2) == "Cu") {
            expected = {-50, 200};
        } else if (item.rfind("Термосопротивление ", 0) == 0 && id.substr(0, 2) == "Pt") {
            expected = {-50, 600};
        } else if (std::regex_search(item, m, letter)) {
            const auto found = byLetter.find(m[1].str());
            ASSERT_NE(found, byLetter.end());
            expected = found->second;
            ++thermocouples;
        } else {
            EXPECT_NE(GroupOf(code), InputGroup::Thermocouple);
            continue;
        }
        EXPECT_EQ(RangeLow(code), expected.low);
        EXPECT_EQ(RangeHigh(code), expected.high);
        EXPECT_EQ(UnitText(code), "°C");
    }
    EXPECT_EQ(thermocouples, static_cast<int>(byLetter.size()));
}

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
    EXPECT_EQ(UnitText(0),
              "\xC2\xB0"
              "C");  // degree sign and a Latin C
}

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
    const Items& medt = ListItems("Medt");
    ASSERT_EQ(medt.size(), 30u);
    EXPECT_EQ(medt.front(), "1");
    EXPECT_EQ(medt[7], "8");
    EXPECT_EQ(medt.back(), "30");
    const Items& address = ListItems("DevAdr");
    ASSERT_EQ(address.size(), 255u);
    EXPECT_EQ(address.front(), "1");
    EXPECT_EQ(address.back(), "255");
    EXPECT_TRUE(ListItems("NoSuchList").empty());
    EXPECT_EQ(SelShCaption, "Схема подллючения резистора");
    EXPECT_EQ(PanelTcCaption.back(), ' ');
}

TEST(ListTables, FortyBoundListsWithTheirBytes) {
    const auto bindings = ListBindings();
    ASSERT_EQ(bindings.size(), 40u);
    std::set<std::string_view> names;
    std::set<ParamIndex> indices;
    for (const ListBindingEntry& b : bindings) {
        names.insert(b.name);
        indices.insert(b.index);
        EXPECT_EQ(ListBinding(b.name), b.index);
        EXPECT_FALSE(ListItems(b.name).empty()) << b.name;
    }
    EXPECT_EQ(names.size(), 40u);
    EXPECT_EQ(indices.size(), 40u);

    const std::pair<std::string_view, ParamIndex> fixed[] = {
        {"SelMd", 0}, {"SelSh", 2}, {"MSqrt", 3}, {"OutLm", 4}, {"IndB", 5},
        {"sRng", 6},  {"AnMd", 7},  {"Medt", 8},  {"Uf", 12},   {"Ind", 13},
    };
    for (const auto& [name, index] : fixed) EXPECT_EQ(ListBinding(name), index) << name;
    const std::string columns = "12345A";
    for (int channel = 1; channel <= 5; ++channel) {
        for (int source = 1; source <= 6; ++source) {
            const std::string name =
                "r" + std::to_string(channel) + "Ch" + columns[static_cast<std::size_t>(source - 1)];
            EXPECT_EQ(ListBinding(name), 144 + 6 * (channel - 1) + (source - 1)) << name;
            EXPECT_EQ(ListItems(name), (std::vector<std::string>{"Выключен", "Прямая", "Инверсная"})) << name;
        }
    }
    EXPECT_EQ(ListBinding("DevAdr"), std::nullopt);
    EXPECT_EQ(ListBinding("DevSpd"), std::nullopt);
    EXPECT_EQ(ListBinding("CoolJunk"), std::nullopt);
}

TEST(ListTables, SixteenNumericFields) {
    struct Row {
        std::string_view name;
        ParamIndex index;
        int entry, decimals, scale, maxLength;
    };
    const Row rows[] = {
        {"InRlin", 52, -1, 2, 100, 6}, {"sCh1", -1, 10, 1, 10, 6}, {"sCh5", -1, 14, 1, 10, 6},
        {"gCh1", -1, 15, 1, 10, 6},    {"gCh5", -1, 19, 1, 10, 6}, {"Dplo", 32, -1, 1, 10, 6},
        {"Dphi", 36, -1, 1, 10, 6},    {"Iolo", 40, -1, 1, 10, 0}, {"Iohi", 44, -1, 1, 10, 0},
        {"Icod", 48, -1, 2, 100, 0},
    };
    EXPECT_EQ(NumericFields().size(), 16u);
    for (const Row& r : rows) {
        const NumericField* f = FindNumericField(r.name);
        ASSERT_NE(f, nullptr) << r.name;
        EXPECT_EQ(f->index, r.index) << r.name;
        EXPECT_EQ(f->setPointEntry, r.entry) << r.name;
        EXPECT_EQ(f->decimals, r.decimals) << r.name;
        EXPECT_EQ(f->scale, r.scale) << r.name;
        EXPECT_EQ(f->maxLength, r.maxLength) << r.name;
    }
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(FindNumericField("sCh" + std::to_string(i))->setPointEntry, 9 + i);
        EXPECT_EQ(FindNumericField("gCh" + std::to_string(i))->setPointEntry, 14 + i);
    }
    EXPECT_EQ(FindNumericField("PswValue"), nullptr);
}

}  // namespace
}  // namespace vok
