// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// What every user of a setting needs of its bytes, derived from its row of the settings table
// (params/input_types.h): where it stands in the layout and unit in force, its raw value as the
// window shows it, enters it and limits it, and the stores of a typed value and of a file's.
#pragma once

#include <array>
#include <cstdint>

#include "params/input_types.h"
#include "params/instrument.h"

namespace vok {

// Bit 1 of byte 6: set points and the output scale in conditional units.
bool InConditionalUnits(const TInstrument& in);

// The row's place in in's layout: a list's byte, a number's fixed place, a set point's entry in
// input units (the place the window names it by, EditParam).
ParamIndex PlaceOf(const TInstrument& in, const SettingControl& c);
// Where the row's value is read and stored now: a set point's entry of the units in force.
ParamIndex OffsetInForce(const TInstrument& in, const SettingControl& c);
// A set point's entry of the units not in force; -1 for every other row.
ParamIndex OffsetNotInForce(const TInstrument& in, const SettingControl& c);
// Bytes of the value in in's layout.
int ValueWidth(const TInstrument& in, const SettingControl& c);

// The list whose byte is p; nullptr where no list is.
const SettingControl* ListAt(ParamIndex p);

// The number whose place (PlaceOf) in in's layout is p; nullptr where no number is.
const SettingControl* NumberAt(const TInstrument& in, ParamIndex p);

// The raw value as the refresh shows it, as entering the field reads it, and as the limits see
// it (the range ends' whole slot in layout32).
enum class RawView { Shown, Entered, Limited };
int32_t ReadRaw(const TInstrument& in, const SettingControl& c, RawView view);

// Stores n at the offset in force: typed fills a range word's whole slot, a file's value only the
// value's bytes (in layout16 the upper half of a range word stays the file's).
enum class StoreBy { Typing, File };
void StoreRaw(TInstrument& in, const SettingControl& c, int32_t n, StoreBy by);

// A list's item index as ED holds it (the byte less the row's item offset), and its store.
int ItemIndex(const TInstrument& in, const SettingControl& c);
void StoreItem(TInstrument& in, const SettingControl& c, int index);

// The bytes behind what the window shows of the row, and the halves layout16 does not interpret.
void MarkShownBytes(const TInstrument& in, const SettingControl& c, std::array<bool, 1024>& marks);
// The bytes a file gives of the row: what the window shows and the rest of a typed value's slot;
// nothing of a row the instrument keeps.
void MarkFileBytes(const TInstrument& in, const SettingControl& c, std::array<bool, 1024>& marks);

}  // namespace vok
