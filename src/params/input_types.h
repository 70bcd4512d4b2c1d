// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Constant tables of the settings pages, kept as data so that the core and the window read the
// same ones: the 23 input types with their ranges, units and groups; the items of every list of
// the settings pages; and the one table of the controls bound to ED (which byte each list and the
// check box is bound to, the sixteen numeric fields, the captions of the shown settings).
//
// The window fills its lists from ListItems(), forwards the operator's picks of every list in
// ListBindings() to the core's ChooseItem, and gives the fields of NumericFields() their maximum
// length.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "params/entry_limits.h"
#include "params/instrument.h"

namespace vok {

inline constexpr int InputTypeCount = 23;

// Which group box of the "Режим" page an input type uses.
enum class InputGroup { Resistance, Thermocouple, None };

// Codes 0..22; anything else (an erased or foreign image) is an unknown type.
bool IsKnownInputType(int code);
// The item of SelMd for a code; empty for an unknown code.
std::string_view InputTypeName(int code);
// Full measuring range in whole units of the type. An unknown code has no table range: it gets
// the envelope of all types (-50..2500), so limits stay defined without inventing a type.
int32_t RangeLow(int code);
int32_t RangeHigh(int code);
// Two-character unit ("°C", "мВ", "мА", "Ом"); empty for an unknown code.
std::string_view UnitText(int code);
InputGroup GroupOf(int code);

// Captions the window must spell exactly so (they are the instrument maker's own texts).
inline constexpr std::string_view SelShCaption = "Схема подллючения резистора";
inline constexpr std::string_view ParRinCaption = "Параметры входа при измерении сопротивления";
inline constexpr std::string_view PanelTcCaption =
    "Параметры входа при термопарном измерении ";  // trailing blank kept
inline constexpr std::string_view CoolJunkCaption = "Компенсация температуры холодного спая";

// Items of a list of the settings pages, in order (the item index is the stored value, except for
// Medt, which stores index + 1). Known lists: SelMd, SelSh, MSqrt, OutLm, IndB, sRng, AnMd, Medt,
// Uf, Ind, the thirty relay lists r1Ch1..r5ChA, and the "Интерфейс" lists DevAdr ("1".."255") and
// DevSpd ("2400".."115200"). Any other name gives an empty list.
const std::vector<std::string>& ListItems(std::string_view listName);

enum class SettingKind { List, Check, Number };

// A control of the settings pages bound to ED, as the one table of them declares it
// (SettingControls()): the forty lists, the check box CoolJunk and the sixteen numeric fields,
// in the order opening a configuration file applies them. ListBindings(), NumericFields() and the
// shown settings (params/shown_settings.h) are views of that table.
struct SettingControl {
    std::string_view name;
    SettingKind kind;
    ParamIndex index;          // the byte of a list or the check box, a number's fixed ParamIndex; -1
                               // for a set point
    int setPointEntry;         // a set point's or hysteresis' entry 10..19, else -1
    int decimals;              // numbers: 1 for "0.0", 2 for "0.00"
    int scale;                 // numbers: raw units per shown unit, 10 or 100
    int maxLength;             // numbers: characters the field accepts; 0 = no limit
    EntryKind limits;          // numbers: the limits a value entered is held to (Other: none)
    std::string_view caption;  // a shown setting's name in the comparison; empty: hidden for good
};
std::span<const SettingControl> SettingControls();

// The forty lists whose operator's pick commits a byte of ED, with that byte's ParamIndex.
// DevAdr and DevSpd are not among them: they have handlers of their own.
struct ListBindingEntry {
    std::string_view name;
    ParamIndex index;
};
std::span<const ListBindingEntry> ListBindings();
std::optional<ParamIndex> ListBinding(std::string_view listName);

// The sixteen numeric entry fields. A field is bound either to a fixed ParamIndex or to a
// set-point entry (whose offset depends on the layout, see TInstrument::SetPointOffset).
struct NumericField {
    std::string_view name;
    ParamIndex index;   // fixed ParamIndex, or -1 when setPointEntry is used
    int setPointEntry;  // 10..19, or -1
    int decimals;       // 1 for "0.0", 2 for "0.00"
    int scale;          // raw units per shown unit: 10 or 100
    int maxLength;      // characters the field accepts; 0 = no limit
};
std::span<const NumericField> NumericFields();
const NumericField* FindNumericField(std::string_view name);

}  // namespace vok
