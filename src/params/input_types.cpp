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

// Every control of the settings pages bound to ED, declared once: its name, its kind, its place
// in the image (the ParamIndex of a list's byte or of a fixed number, or the set-point entry whose
// offset the layout gives), the number's decimals, scale, length and limits, and the caption of a shown
// setting, which also makes it part of a configuration file and of the comparison. The lists,
// fields and shown settings are views of it. The rows are in the order opening a file applies
// them (params/shown_settings.h); the controls hidden for good (devices 4 and 5, relay channels 4
// and 5) have no caption.
//
// Relay channel c (1..5) follows source s (1..5 the threshold devices, 6 the break indication)
// by byte 144 + 6 (c - 1) + (s - 1).
// clang-format off
constexpr std::array<SettingControl, 57> Controls{{
    {"SelMd", SettingKind::List, 0, -1, 0, 0, 0, EntryKind::Other, "Тип датчика"},
    {"SelSh", SettingKind::List, 2, -1, 0, 0, 0, EntryKind::Other, SelShCaption},
    {"MSqrt", SettingKind::List, 3, -1, 0, 0, 0, EntryKind::Other, "Корнеизвлечение"},
    {"OutLm", SettingKind::List, 4, -1, 0, 0, 0, EntryKind::Other, "Токовый выход: диапазон"},
    {"IndB", SettingKind::List, 5, -1, 0, 0, 0, EntryKind::Other, "Датчик обрыва"},
    {"sRng", SettingKind::List, 6, -1, 0, 0, 0, EntryKind::Other, "Диапазон преобразования и отображения"},
    {"AnMd", SettingKind::List, 7, -1, 0, 0, 0, EntryKind::Other, "Токовый выход: режим"},
    {"Medt", SettingKind::List, 8, -1, 0, 0, 0, EntryKind::Other, "Усреднение"},
    {"Uf", SettingKind::List, 12, -1, 0, 0, 0, EntryKind::Other, "Точность индикации"},
    {"Ind", SettingKind::List, 13, -1, 0, 0, 0, EntryKind::Other, "Нижнее табло"},
    {"r1Ch1", SettingKind::List, 144, -1, 0, 0, 0, EntryKind::Other, "Канал 1: ПУ 1"},
    {"r1Ch2", SettingKind::List, 145, -1, 0, 0, 0, EntryKind::Other, "Канал 1: ПУ 2"},
    {"r1Ch3", SettingKind::List, 146, -1, 0, 0, 0, EntryKind::Other, "Канал 1: ПУ 3"},
    {"r1Ch4", SettingKind::List, 147, -1, 0, 0, 0, EntryKind::Other, {}},
    {"r1Ch5", SettingKind::List, 148, -1, 0, 0, 0, EntryKind::Other, {}},
    {"r1ChA", SettingKind::List, 149, -1, 0, 0, 0, EntryKind::Other, "Канал 1: датчик обрыва"},
    {"r2Ch1", SettingKind::List, 150, -1, 0, 0, 0, EntryKind::Other, "Канал 2: ПУ 1"},
    {"r2Ch2", SettingKind::List, 151, -1, 0, 0, 0, EntryKind::Other, "Канал 2: ПУ 2"},
    {"r2Ch3", SettingKind::List, 152, -1, 0, 0, 0, EntryKind::Other, "Канал 2: ПУ 3"},
    {"r2Ch4", SettingKind::List, 153, -1, 0, 0, 0, EntryKind::Other, {}},
    {"r2Ch5", SettingKind::List, 154, -1, 0, 0, 0, EntryKind::Other, {}},
    {"r2ChA", SettingKind::List, 155, -1, 0, 0, 0, EntryKind::Other, "Канал 2: датчик обрыва"},
    {"r3Ch1", SettingKind::List, 156, -1, 0, 0, 0, EntryKind::Other, "Канал 3: ПУ 1"},
    {"r3Ch2", SettingKind::List, 157, -1, 0, 0, 0, EntryKind::Other, "Канал 3: ПУ 2"},
    {"r3Ch3", SettingKind::List, 158, -1, 0, 0, 0, EntryKind::Other, "Канал 3: ПУ 3"},
    {"r3Ch4", SettingKind::List, 159, -1, 0, 0, 0, EntryKind::Other, {}},
    {"r3Ch5", SettingKind::List, 160, -1, 0, 0, 0, EntryKind::Other, {}},
    {"r3ChA", SettingKind::List, 161, -1, 0, 0, 0, EntryKind::Other, "Канал 3: датчик обрыва"},
    {"r4Ch1", SettingKind::List, 162, -1, 0, 0, 0, EntryKind::Other, {}},
    {"r4Ch2", SettingKind::List, 163, -1, 0, 0, 0, EntryKind::Other, {}},
    {"r4Ch3", SettingKind::List, 164, -1, 0, 0, 0, EntryKind::Other, {}},
    {"r4Ch4", SettingKind::List, 165, -1, 0, 0, 0, EntryKind::Other, {}},
    {"r4Ch5", SettingKind::List, 166, -1, 0, 0, 0, EntryKind::Other, {}},
    {"r4ChA", SettingKind::List, 167, -1, 0, 0, 0, EntryKind::Other, {}},
    {"r5Ch1", SettingKind::List, 168, -1, 0, 0, 0, EntryKind::Other, {}},
    {"r5Ch2", SettingKind::List, 169, -1, 0, 0, 0, EntryKind::Other, {}},
    {"r5Ch3", SettingKind::List, 170, -1, 0, 0, 0, EntryKind::Other, {}},
    {"r5Ch4", SettingKind::List, 171, -1, 0, 0, 0, EntryKind::Other, {}},
    {"r5Ch5", SettingKind::List, 172, -1, 0, 0, 0, EntryKind::Other, {}},
    {"r5ChA", SettingKind::List, 173, -1, 0, 0, 0, EntryKind::Other, {}},
    {"CoolJunk", SettingKind::Check, 1, -1, 0, 0, 0, EntryKind::Other, CoolJunkCaption},
    {"Dplo", SettingKind::Number, 32, -1, 1, 10, 6, EntryKind::Dplo, "Диапазон измерения: минимум"},
    {"Dphi", SettingKind::Number, 36, -1, 1, 10, 6, EntryKind::Dphi, "Диапазон измерения: максимум"},
    {"Iolo", SettingKind::Number, 40, -1, 1, 10, 0, EntryKind::Iolo, "Условные единицы: минимум"},
    {"Iohi", SettingKind::Number, 44, -1, 1, 10, 0, EntryKind::Iohi, "Условные единицы: максимум"},
    {"sCh1", SettingKind::Number, -1, 10, 1, 10, 6, EntryKind::SetPoint, "ПУ 1: уставка"},
    {"sCh2", SettingKind::Number, -1, 11, 1, 10, 6, EntryKind::SetPoint, "ПУ 2: уставка"},
    {"sCh3", SettingKind::Number, -1, 12, 1, 10, 6, EntryKind::SetPoint, "ПУ 3: уставка"},
    {"sCh4", SettingKind::Number, -1, 13, 1, 10, 6, EntryKind::SetPoint, {}},
    {"sCh5", SettingKind::Number, -1, 14, 1, 10, 6, EntryKind::SetPoint, {}},
    {"gCh1", SettingKind::Number, -1, 15, 1, 10, 6, EntryKind::Hysteresis, "ПУ 1: гистерезис"},
    {"gCh2", SettingKind::Number, -1, 16, 1, 10, 6, EntryKind::Hysteresis, "ПУ 2: гистерезис"},
    {"gCh3", SettingKind::Number, -1, 17, 1, 10, 6, EntryKind::Hysteresis, "ПУ 3: гистерезис"},
    {"gCh4", SettingKind::Number, -1, 18, 1, 10, 6, EntryKind::Hysteresis, {}},
    {"gCh5", SettingKind::Number, -1, 19, 1, 10, 6, EntryKind::Hysteresis, {}},
    {"InRlin", SettingKind::Number, 52, -1, 2, 100, 6, EntryKind::InRlin, "Компенсирующее сопротивление"},
    {"Icod", SettingKind::Number, 48, -1, 2, 100, 0, EntryKind::Icod, "Токовый выход: значение"},
}};
// clang-format on

template <class Row, class Make>
std::vector<Row> RowsOf(SettingKind kind, Make make) {
    std::vector<Row> rows;
    for (const SettingControl& c : Controls) {
        if (c.kind == kind) rows.push_back(make(c));
    }
    return rows;
}

const std::vector<ListBindingEntry>& Bindings() {
    static const std::vector<ListBindingEntry> bindings =
        RowsOf<ListBindingEntry>(SettingKind::List, [](const SettingControl& c) {
            return ListBindingEntry{c.name, c.index};
        });
    return bindings;
}

const std::vector<NumericField>& Fields() {
    static const std::vector<NumericField> fields =
        RowsOf<NumericField>(SettingKind::Number, [](const SettingControl& c) {
            return NumericField{c.name, c.index, c.setPointEntry, c.decimals, c.scale, c.maxLength};
        });
    return fields;
}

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

std::span<const SettingControl> SettingControls() { return Controls; }

std::span<const ListBindingEntry> ListBindings() { return Bindings(); }

std::optional<ParamIndex> ListBinding(std::string_view listName) {
    for (const ListBindingEntry& entry : Bindings()) {
        if (entry.name == listName) return entry.index;
    }
    return std::nullopt;
}

std::span<const NumericField> NumericFields() { return Fields(); }

const NumericField* FindNumericField(std::string_view name) {
    const std::vector<NumericField>& fields = Fields();
    auto it =
        std::find_if(fields.begin(), fields.end(), [&](const NumericField& f) { return f.name == name; });
    return it != fields.end() ? &*it : nullptr;
}

}  // namespace vok
