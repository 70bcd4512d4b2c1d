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

// Every control of the settings pages bound to ED, declared once: its name, its kind, its codec
// (where its value lies in each layout and how it is read and written), a number's decimals,
// length and limits, the refresh that shows it, the phase in which a file applies it, and the
// caption of a shown setting, which also makes it part of a configuration file and of the
// comparison. The rows are in the order opening a file applies them (params/shown_settings.h);
// the controls hidden for good (devices 4 and 5, relay channels 4 and 5) have no caption.
//
// A new shown setting is one row here and its widget in the window (shell/main_form.cpp).

constexpr int Power10(int decimals) { return decimals <= 0 ? 1 : 10 * Power10(decimals - 1); }

// A list or the check box: one byte, the same in both layouts.
constexpr SettingControl Choice(std::string_view name, ParamIndex at, std::string_view caption, ShownOn page,
                                int itemOffset = 0, SettingKind kind = SettingKind::List) {
    ByteCodec codec;
    codec.at16 = codec.at32 = at;
    codec.itemOffset = itemOffset;
    return {name, kind, at, -1, 0, 0, 0, EntryKind::Other, caption, codec, {}, ApplyPhase::Choice,
            page, false};
}

// Relay channel c (1..5) follows source s (1..5 the threshold devices, 6 the break indication)
// by byte 144 + 6 (c - 1) + (s - 1).
constexpr SettingControl Relay(std::string_view name, int channel, int source, std::string_view caption) {
    return Choice(name, 144 + 6 * (channel - 1) + (source - 1), caption,
                  channel <= 3 ? ShownOn::SetPoints : ShownOn::None);
}

// A number at a fixed place: 16 bits, or a range word of a 4-byte slot, whose value is 16 bits
// in layout16 and the whole slot in layout32.
constexpr SettingControl Fixed(std::string_view name, ParamIndex at, bool rangeWord, int decimals,
                               int maxLength, EntryKind limits, ApplyPhase phase, std::string_view caption,
                               bool isSigned = true) {
    ByteCodec codec;
    codec.at16 = codec.at32 = at;
    codec.width16 = 2;
    codec.width32 = rangeWord ? 4 : 2;
    codec.slot = rangeWord ? 4 : 0;
    codec.isSigned = isSigned;
    return {name,
            SettingKind::Number,
            at,
            -1,
            decimals,
            Power10(decimals),
            maxLength,
            limits,
            caption,
            codec,
            RuleOf(limits),
            phase,
            ShownOn::Output,
            false};
}

// One end of the measuring range: shown and entered from its low half in both layouts.
constexpr SettingControl RangeEnd(std::string_view name, ParamIndex at, EntryKind limits,
                                  std::string_view caption) {
    SettingControl row = Fixed(name, at, true, 1, 6, limits, ApplyPhase::Range, caption);
    row.codec.shownWidth = 2;
    return row;
}

// Set point or hysteresis entry 10..19 of SetPointOffset (input units); entry - 10 is the same
// device's in conditional units.
constexpr SettingControl SetPoint(std::string_view name, int entry, EntryKind limits,
                                  std::string_view caption) {
    ByteCodec codec;
    codec.at16 = 176 + 2 * entry;
    codec.at32 = 176 + 4 * entry;
    codec.conditional16 = 176 + 2 * (entry - 10);
    codec.conditional32 = 176 + 4 * (entry - 10);
    codec.width16 = 2;
    codec.width32 = 4;
    const bool shown = !caption.empty();
    return {name,
            SettingKind::Number,
            -1,
            entry,
            1,
            10,
            6,
            limits,
            caption,
            codec,
            RuleOf(limits),
            ApplyPhase::Numbers,
            ShownOn::SetPoints,
            !shown};
}

constexpr SettingControl OnPage(SettingControl row, ShownOn page) {
    row.page = page;
    return row;
}

constexpr ShownOn In = ShownOn::Input, Out = ShownOn::Output;

// clang-format off
constexpr std::array<SettingControl, 57> Controls{{
    Choice("SelMd", 0, "Тип датчика", In),
    Choice("SelSh", 2, SelShCaption, In),
    Choice("MSqrt", 3, "Корнеизвлечение", Out),
    Choice("OutLm", 4, "Токовый выход: диапазон", Out),
    Choice("IndB", 5, "Датчик обрыва", ShownOn::SetPoints),
    Choice("sRng", 6, "Диапазон преобразования и отображения", Out),
    Choice("AnMd", 7, "Токовый выход: режим", Out),
    Choice("Medt", 8, "Усреднение", Out, 1),
    Choice("Uf", 12, "Точность индикации", Out),
    Choice("Ind", 13, "Нижнее табло", Out),
    Relay("r1Ch1", 1, 1, "Канал 1: ПУ 1"),
    Relay("r1Ch2", 1, 2, "Канал 1: ПУ 2"),
    Relay("r1Ch3", 1, 3, "Канал 1: ПУ 3"),
    Relay("r1Ch4", 1, 4, {}),
    Relay("r1Ch5", 1, 5, {}),
    Relay("r1ChA", 1, 6, "Канал 1: датчик обрыва"),
    Relay("r2Ch1", 2, 1, "Канал 2: ПУ 1"),
    Relay("r2Ch2", 2, 2, "Канал 2: ПУ 2"),
    Relay("r2Ch3", 2, 3, "Канал 2: ПУ 3"),
    Relay("r2Ch4", 2, 4, {}),
    Relay("r2Ch5", 2, 5, {}),
    Relay("r2ChA", 2, 6, "Канал 2: датчик обрыва"),
    Relay("r3Ch1", 3, 1, "Канал 3: ПУ 1"),
    Relay("r3Ch2", 3, 2, "Канал 3: ПУ 2"),
    Relay("r3Ch3", 3, 3, "Канал 3: ПУ 3"),
    Relay("r3Ch4", 3, 4, {}),
    Relay("r3Ch5", 3, 5, {}),
    Relay("r3ChA", 3, 6, "Канал 3: датчик обрыва"),
    Relay("r4Ch1", 4, 1, {}),
    Relay("r4Ch2", 4, 2, {}),
    Relay("r4Ch3", 4, 3, {}),
    Relay("r4Ch4", 4, 4, {}),
    Relay("r4Ch5", 4, 5, {}),
    Relay("r4ChA", 4, 6, {}),
    Relay("r5Ch1", 5, 1, {}),
    Relay("r5Ch2", 5, 2, {}),
    Relay("r5Ch3", 5, 3, {}),
    Relay("r5Ch4", 5, 4, {}),
    Relay("r5Ch5", 5, 5, {}),
    Relay("r5ChA", 5, 6, {}),
    Choice("CoolJunk", 1, CoolJunkCaption, ShownOn::None, 0, SettingKind::Check),
    RangeEnd("Dplo", DploSlot, EntryKind::Dplo, "Диапазон измерения: минимум"),
    RangeEnd("Dphi", DphiSlot, EntryKind::Dphi, "Диапазон измерения: максимум"),
    Fixed("Iolo", IoloSlot, true, 1, 0, EntryKind::Iolo, ApplyPhase::Scale, "Условные единицы: минимум"),
    Fixed("Iohi", IohiSlot, true, 1, 0, EntryKind::Iohi, ApplyPhase::Scale, "Условные единицы: максимум"),
    SetPoint("sCh1", 10, EntryKind::SetPoint, "ПУ 1: уставка"),
    SetPoint("sCh2", 11, EntryKind::SetPoint, "ПУ 2: уставка"),
    SetPoint("sCh3", 12, EntryKind::SetPoint, "ПУ 3: уставка"),
    SetPoint("sCh4", 13, EntryKind::SetPoint, {}),
    SetPoint("sCh5", 14, EntryKind::SetPoint, {}),
    SetPoint("gCh1", 15, EntryKind::Hysteresis, "ПУ 1: гистерезис"),
    SetPoint("gCh2", 16, EntryKind::Hysteresis, "ПУ 2: гистерезис"),
    SetPoint("gCh3", 17, EntryKind::Hysteresis, "ПУ 3: гистерезис"),
    SetPoint("gCh4", 18, EntryKind::Hysteresis, {}),
    SetPoint("gCh5", 19, EntryKind::Hysteresis, {}),
    OnPage(Fixed("InRlin", InRlinOffset, false, 2, 6, EntryKind::InRlin, ApplyPhase::Numbers,
                 "Компенсирующее сопротивление", false), In),
    Fixed("Icod", IcodOffset, false, 2, 0, EntryKind::Icod, ApplyPhase::Numbers, "Токовый выход: значение"),
}};
// clang-format on

// A file applies every row in some phase: the choices first, every number after them.
static_assert(std::all_of(Controls.begin(), Controls.end(), [](const SettingControl& c) {
    return (c.kind == SettingKind::Number) == (c.phase != ApplyPhase::Choice);
}));
// Only a hidden number is the instrument's own.
static_assert(std::all_of(Controls.begin(), Controls.end(), [](const SettingControl& c) {
    return !c.kept || (c.kind == SettingKind::Number && c.caption.empty());
}));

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

const SettingControl* FindSettingControl(std::string_view name) {
    auto it = std::find_if(Controls.begin(), Controls.end(),
                           [&](const SettingControl& c) { return c.name == name; });
    return it != Controls.end() ? &*it : nullptr;
}

const SettingControl* FindNumericControl(std::string_view name) {
    const SettingControl* c = FindSettingControl(name);
    return c != nullptr && c->kind == SettingKind::Number ? c : nullptr;
}

int ScaleOf(EntryKind kind) {
    for (const SettingControl& c : Controls) {
        if (c.kind == SettingKind::Number && c.limits == kind) return c.scale;
    }
    return 10;
}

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
