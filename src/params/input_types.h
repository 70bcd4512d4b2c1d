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

// When opening a file puts a setting in: the choices first, as they decide the limits, then the
// measuring range and the conditional scale, each a pair whose first (low) end goes in again
// after the other, so that a range moved past its old other end still gets through, then the
// numbers they limit. After the choices and after the range, the range follows the input type.
enum class ApplyPhase : uint8_t { Choice, Range, Scale, Numbers };

// The refresh that shows a control: ShowInput, ShowRangeAndOutput or ShowSetPoints; None for the
// relay channels 4 and 5, which are never refreshed.
enum class ShownOn : uint8_t { Input, Output, SetPoints, None };

// Where a setting's value lies in the image and how it is read and written. A set point names
// its entry in input units and, beside it, the same device's entry in conditional units, the one
// in force while bit 1 of byte 6 is set (TInstrument::SetPointOffset holds the same places).
struct ByteCodec {
    ParamIndex at16 = -1, at32 = -1;                    // the first byte, layout16 / layout32
    ParamIndex conditional16 = -1, conditional32 = -1;  // set points: the conditional-unit entry
    uint8_t width16 = 1, width32 = 1;                   // bytes of the value, little-endian
    uint8_t shownWidth = 0;  // the bytes the window shows and enters when fewer (the range ends'
                             // low half); the limits see the whole value. 0: all of them
    uint8_t slot = 0;        // bytes a typed value fills (a range word's whole slot); 0: the value's
    bool isSigned = true;    // shown and limited as signed (entering a field always reads signed)
    int itemOffset = 0;      // lists: the stored byte is the item index plus this (Medt: 1)
};

// A control of the settings pages bound to ED, as the one table of them declares it
// (SettingControls()): the forty lists, the check box CoolJunk and the sixteen numeric fields,
// in the order opening a configuration file applies them. Everything else about a setting is
// derived from its row (params/setting_codec.h): the refresh of its control, its raw value, where
// it stands in each layout, its scale, its place in a file and in the comparison. ListBindings(),
// NumericFields() and the shown settings (params/shown_settings.h) are views of that table.
struct SettingControl {
    std::string_view name;
    SettingKind kind;
    ParamIndex index;          // the byte of a list or the check box, a number's fixed ParamIndex; -1
                               // for a set point
    int setPointEntry;         // a set point's or hysteresis' entry 10..19, else -1
    int decimals;              // numbers: 1 for "0.0", 2 for "0.00"
    int scale;                 // numbers: raw units per shown unit, 10^decimals
    int maxLength;             // numbers: characters the field accepts; 0 = no limit
    EntryKind limits;          // numbers: the name of the limits a value entered is held to
    std::string_view caption;  // a shown setting's name in the comparison; empty: hidden for good
    ByteCodec codec;
    EntryRule rule;  // numbers: the limits themselves (RuleOf(limits) for the named ones)
    ApplyPhase phase;
    ShownOn page;
    // Hidden for good and never taken from a file: the instrument keeps its own (set points of
    // devices 4 and 5). The other hidden controls are taken from a file's image and checked as
    // their shown siblings are.
    bool kept;
};
std::span<const SettingControl> SettingControls();
const SettingControl* FindSettingControl(std::string_view name);
const SettingControl* FindNumericControl(std::string_view name);  // a Number's row only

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
