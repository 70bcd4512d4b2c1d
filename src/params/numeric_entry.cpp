// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "params/numeric_entry.h"

#include <cmath>
#include <optional>

#include "params/entry_limits.h"
#include "params/input_types.h"
#include "params/number_text.h"
#include "params/setting_codec.h"

namespace vok {
namespace {

constexpr char BadNumber[] = "Неверный формат числа";

// Which of the twenty set-point entries lives at offset p; -1 for none. Only for the places no
// field names (a conditional-unit entry), which the commits still read and store as entries.
int EntryAt(const TInstrument& in, ParamIndex p) {
    for (int i = 0; i < static_cast<int>(in.SetPointOffset.size()); ++i) {
        if (in.SetPointOffset[static_cast<std::size_t>(i)] == p) return i;
    }
    return -1;
}

int DecimalsOf(const std::string& format) { return format == "0.00" ? 2 : 1; }

// Raw units per shown unit of the number at p, as its row declares them.
int ScaleAt(const TInstrument& in, ParamIndex p) {
    const SettingControl* c = NumberAt(in, p);
    return c != nullptr ? c->scale : 10;
}

}  // namespace

EntryKind EntryKindOf(const TInstrument& in, ParamIndex p) {
    const SettingControl* c = NumberAt(in, p);
    return c != nullptr ? c->limits : EntryKind::Other;
}

LimitInputs EntryLimits(const TInstrument& in) {
    LimitInputs limits;
    limits.conditional = InConditionalUnits(in);
    limits.layout32 = in.IsLayout32();
    limits.dplo = in.ReadRangeWord(DploSlot);
    limits.dphi = in.ReadRangeWord(DphiSlot);
    limits.iolo = in.ReadRangeWord(IoloSlot);
    limits.iohi = in.ReadRangeWord(IohiSlot);
    limits.lo = int64_t{RangeLow(in.RangeType)} * 10;
    limits.hi = int64_t{RangeHigh(in.RangeType)} * 10;
    return limits;
}

ParamIndex MapSetPoint(const TInstrument& in, ParamIndex p) {
    const SettingControl* c = NumberAt(in, p);
    return c != nullptr ? OffsetInForce(in, *c) : p;
}

int32_t ReadEntryRaw(const TInstrument& in, ParamIndex p) {
    if (const SettingControl* c = NumberAt(in, p)) return ReadRaw(in, *c, RawView::Entered);
    return EntryAt(in, p) >= 0 ? in.ReadRangeWord(p) : int32_t{in.ReadLow16(p)};
}

int32_t StoreEntry(TInstrument& in, ParamIndex p, int64_t raw) {
    in.RangeType = in.ED[0];
    const SettingControl* c = NumberAt(in, p);
    const int32_t n = LimitEntry(c != nullptr ? c->rule : EntryRule{}, raw, EntryLimits(in));
    if (c != nullptr) {
        StoreRaw(in, *c, n, StoreBy::Typing);
    } else if (const int entry = EntryAt(in, p); entry >= 0) {
        in.WriteSetPoint(entry, n);
    }
    return n;
}

NumericEntry::NumericEntry(TInstrument& instrument, Controls& controls, FormRefresh& refresh)
    : instrument_(instrument), controls_(controls), refresh_(refresh) {}

void NumericEntry::InRlinEnter(std::string_view field) {
    EditFormat = "0.0";
    if (const SettingControl* f = FindNumericControl(field)) {
        EditParam = static_cast<int16_t>(PlaceOf(instrument_, *f));
        if (f->decimals == 2) EditFormat = "0.00";
    }
    EditValue = ReadParam(EditParam);
    // The window selects the whole text when the field takes the focus.
    controls_.setText(field, FormatFixed(EditValue, DecimalsOf(EditFormat), controls_.decimalSeparator()));
}

void NumericEntry::InRlinKeyDown(std::string_view field, int key, std::string_view text) {
    if (key == KeyEnter) Commit(field, text);
}

void NumericEntry::InRlinExit(std::string_view field, std::string_view text) { Commit(field, text); }

bool NumericEntry::Entered(std::string_view field) const {
    const SettingControl* f = FindNumericControl(field);
    return f != nullptr && PlaceOf(instrument_, *f) == EditParam;
}

void NumericEntry::Commit(std::string_view field, std::string_view typed) {
    // EditParam belongs to the field last entered; a commit from any other field would store its
    // text into that field's parameter.
    if (!Entered(field)) return;
    const char separator = controls_.decimalSeparator();
    const std::string text = NormaliseSeparator(typed, separator);
    controls_.setText(field, text);
    const std::optional<float> value = ParseNumber(text, separator);
    if (!value) throw HandlerError(BadNumber);
    EditValue = *value;
    CommitValue(EditParam, EditValue);
}

ParamIndex NumericEntry::MapSetPoint(ParamIndex p) const { return vok::MapSetPoint(instrument_, p); }

float NumericEntry::ReadParam(ParamIndex p) const {
    return static_cast<float>(ReadEntryRaw(instrument_, p) * (1.0 / ScaleAt(instrument_, p)));
}

void NumericEntry::CommitValue(ParamIndex p, float v) {
    TInstrument& in = instrument_;
    in.RangeType = in.ED[0];
    // The handlers never pass a non-finite value; a direct caller's one stores nothing.
    if (!std::isfinite(v)) return;
    StoreEntry(in, p, ScaleToRaw(v, ScaleAt(in, p)));
    refresh_.ShowInput(true);
    refresh_.ShowRangeAndOutput();
    refresh_.ShowSetPoints();
}

}  // namespace vok
