// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The constant tables of the settings pages: input types, list items, bindings and fields.
#include "params/input_types.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace vok {
namespace {

struct TypeRow {
    std::string_view item;
    int32_t low, high;
    std::string_view unit;
};

const TypeRow TypeTable[] = {
    {"Термосопротивление 50M  R100/R0=1.4260 (Cu65)", -50, 200, "°C"},
    {"Термосопротивление 53M  R100/R0=1.4260 (Cu63)", -50, 200, "°C"},
    {"Термосопротивление 100M  R100/R0=1.4260 (Cu61)", -50, 200, "°C"},
    {"Термосопротивление 50M  R100/R0=1.4280 (Cu85)", -50, 200, "°C"},
    {"Термосопротивление 53M  R100/R0=1.4280 (Cu83)", -50, 200, "°C"},
    {"Термосопротивление 100M  R100/R0=1.4280 (Cu81)", -50, 200, "°C"},
    {"Термосопротивление 50П  R100/R0=1.3910  (PtH5)", -50, 600, "°C"},
    {"Термосопротивление 100П  R100/R0=1.3910  (PtH1)", -50, 600, "°C"},
    {"Термосопротивление Pt100  R100/R0=1.3850  (Ptb1)", -50, 600, "°C"},
    {"Термопара ТЖК (J) (FC)", -50, 1100, "°C"},
    {"Термопара ХК (L) (HE)", -50, 600, "°C"},
    {"Термопара ХА (K) (HA)", -50, 1300, "°C"},
    {"Термопара ТПП (S) (PP)", 0, 1700, "°C"},
    {"Термопара ТПР (B) (Pr)", 300, 1800, "°C"},
    {"Термопара ТПВ (A-1) (BP)", 0, 2500, "°C"},
    {"Напряжение 0...20 мВ (U20)", 0, 20, "мВ"},
    {"Напряжение 0...50 мВ (U50)", 0, 50, "мВ"},
    {"Напряжение 0...100 мВ (U100)", 0, 100, "мВ"},
    {"Напряжение 0...1000 мВ (U1V)", 0, 1000, "мВ"},
    {"Входной ток 0...20 мА (I020)", 0, 20, "мА"},
    {"Входной ток 4...20 мА (I420)", 4, 20, "мА"},
    {"Входной ток 0...5 мА (I05)", 0, 5, "мА"},
    {"Сопротивление 0...320 Ом (R)", 0, 320, "Ом"},
};

TEST(InputTypes, TableOfAllTwentyThreeTypes) {
    ASSERT_EQ(ListItems("SelMd").size(), 23u);
    for (int code = 0; code < 23; ++code) {
        const TypeRow& row = TypeTable[code];
        SCOPED_TRACE(code);
        EXPECT_EQ(InputTypeName(code), row.item);
        EXPECT_EQ(ListItems("SelMd")[static_cast<std::size_t>(code)], row.item);
        EXPECT_EQ(RangeLow(code), row.low);
        EXPECT_EQ(RangeHigh(code), row.high);
        EXPECT_EQ(UnitText(code), row.unit);
    }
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
