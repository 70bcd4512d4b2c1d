// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "params/input_types.h"

#include <algorithm>
#include <array>
#include <map>

namespace vok {
namespace {

struct InputType {
    std::string_view name;
    int32_t low;
    int32_t high;
    std::string_view unit;
};

// Items 0..5 carry a Latin M and items 6 and 7 a Cyrillic П after the nominal resistance; the
// double blanks are part of the texts.
constexpr std::array<InputType, InputTypeCount> Types{{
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
}};

constexpr int32_t EnvelopeLow = -50;
constexpr int32_t EnvelopeHigh = 2500;

const InputType* Find(int code) {
    return IsKnownInputType(code) ? &Types[static_cast<std::size_t>(code)] : nullptr;
}

std::vector<std::string> Numbered(int first, int last) {
    std::vector<std::string> items;
    for (int i = first; i <= last; ++i) items.push_back(std::to_string(i));
    return items;
}

std::vector<std::string> InputTypeItems() {
    std::vector<std::string> items;
    for (const InputType& type : Types) items.emplace_back(type.name);
    return items;
}

constexpr std::string_view RelayColumns = "12345A";

using ListMap = std::map<std::string, std::vector<std::string>, std::less<>>;

ListMap MakeLists() {
    ListMap lists{
        {"SelMd", InputTypeItems()},
        {"SelSh", {"2-проводная", "2-проводная с компенсацией", "3-проводная", "4-проводная"}},
        {"MSqrt", {"Выключено", "Включено"}},
        {"OutLm", {"0...20 мА", "4...20 мА", "0...5 мА", "Выключено"}},
        {"IndB", {"Выкл.", "Вкл."}},
        {"sRng", {"Входной полный", "Входной заданный", "Условный полный", "Условный заданный"}},
        {"AnMd", {"Измермтельный", "Фиксированный"}},  // spelled so on the instrument's own forms
        {"Medt", Numbered(1, 30)},
        {"Uf", {"0", "1", "2", "3"}},
        {"Ind", {"Выключена", "Уставка 1", "Уставка 2", "Уставка 3", "Тип вх. сигнала", "°C"}},
        {"DevAdr", Numbered(1, 255)},
        {"DevSpd", {"2400", "4800", "9600", "19200", "38400", "57600", "115200"}},
    };
    for (int channel = 1; channel <= 5; ++channel) {
        for (char column : RelayColumns) {
            std::string name = "r" + std::to_string(channel) + "Ch" + column;
            lists.emplace(std::move(name), std::vector<std::string>{"Выключен", "Прямая", "Инверсная"});
        }
    }
    return lists;
}

const ListMap& Lists() {
    static const ListMap lists = MakeLists();
    return lists;
}

// Relay channel c (1..5) follows source s (1..5 the threshold devices, 6 the break indication)
// by byte 144 + 6 (c - 1) + (s - 1).
// clang-format off
constexpr std::array<ListBindingEntry, 40> Bindings{{
    {"SelMd", 0},   {"SelSh", 2},   {"MSqrt", 3},   {"OutLm", 4},   {"IndB", 5},
    {"sRng", 6},    {"AnMd", 7},    {"Medt", 8},    {"Uf", 12},     {"Ind", 13},
    {"r1Ch1", 144}, {"r1Ch2", 145}, {"r1Ch3", 146}, {"r1Ch4", 147}, {"r1Ch5", 148}, {"r1ChA", 149},
    {"r2Ch1", 150}, {"r2Ch2", 151}, {"r2Ch3", 152}, {"r2Ch4", 153}, {"r2Ch5", 154}, {"r2ChA", 155},
    {"r3Ch1", 156}, {"r3Ch2", 157}, {"r3Ch3", 158}, {"r3Ch4", 159}, {"r3Ch5", 160}, {"r3ChA", 161},
    {"r4Ch1", 162}, {"r4Ch2", 163}, {"r4Ch3", 164}, {"r4Ch4", 165}, {"r4Ch5", 166}, {"r4ChA", 167},
    {"r5Ch1", 168}, {"r5Ch2", 169}, {"r5Ch3", 170}, {"r5Ch4", 171}, {"r5Ch5", 172}, {"r5ChA", 173},
}};
// clang-format on

constexpr std::array<NumericField, 16> Fields{{
    {"InRlin", 52, -1, 2, 100, 6},
    {"sCh1", -1, 10, 1, 10, 6},
    {"sCh2", -1, 11, 1, 10, 6},
    {"sCh3", -1, 12, 1, 10, 6},
    {"sCh4", -1, 13, 1, 10, 6},
    {"sCh5", -1, 14, 1, 10, 6},
    {"gCh1", -1, 15, 1, 10, 6},
    {"gCh2", -1, 16, 1, 10, 6},
    {"gCh3", -1, 17, 1, 10, 6},
    {"gCh4", -1, 18, 1, 10, 6},
    {"gCh5", -1, 19, 1, 10, 6},
    {"Dplo", 32, -1, 1, 10, 6},
    {"Dphi", 36, -1, 1, 10, 6},
    {"Iolo", 40, -1, 1, 10, 0},
    {"Iohi", 44, -1, 1, 10, 0},
    {"Icod", 48, -1, 2, 100, 0},
}};

}  // namespace

bool IsKnownInputType(int code) { return code >= 0 && code < InputTypeCount; }

std::string_view InputTypeName(int code) {
    const InputType* type = Find(code);
    return type != nullptr ? type->name : std::string_view();
}

int32_t RangeLow(int code) {
    const InputType* type = Find(code);
    return type != nullptr ? type->low : EnvelopeLow;
}

int32_t RangeHigh(int code) {
    const InputType* type = Find(code);
    return type != nullptr ? type->high : EnvelopeHigh;
}

std::string_view UnitText(int code) {
    const InputType* type = Find(code);
    return type != nullptr ? type->unit : std::string_view();
}

InputGroup GroupOf(int code) {
    if ((code >= 0 && code <= 8) || code == 22) return InputGroup::Resistance;
    if (code >= 9 && code <= 14) return InputGroup::Thermocouple;
    return InputGroup::None;
}

const std::vector<std::string>& ListItems(std::string_view listName) {
    static const std::vector<std::string> none;
    auto it = Lists().find(listName);
    return it != Lists().end() ? it->second : none;
}

std::span<const ListBindingEntry> ListBindings() { return Bindings; }

std::optional<ParamIndex> ListBinding(std::string_view listName) {
    for (const ListBindingEntry& entry : Bindings) {
        if (entry.name == listName) return entry.index;
    }
    return std::nullopt;
}

std::span<const NumericField> NumericFields() { return Fields; }

const NumericField* FindNumericField(std::string_view name) {
    auto it =
        std::find_if(Fields.begin(), Fields.end(), [&](const NumericField& f) { return f.name == name; });
    return it != Fields.end() ? &*it : nullptr;
}

}  // namespace vok
