// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "params/numeric_entry.h"

#include <cmath>
#include <optional>

#include "params/entry_limits.h"
#include "params/input_types.h"
#include "params/number_text.h"

namespace vok {
namespace {

constexpr char BadNumber[] = "Неверный формат числа";

// Which of the twenty set-point entries lives at offset p; -1 for none.
int EntryAt(const TInstrument& in, ParamIndex p) {
    for (int i = 0; i < static_cast<int>(in.SetPointOffset.size()); ++i) {
        if (in.SetPointOffset[static_cast<std::size_t>(i)] == p) return i;
    }
    return -1;
}

bool Hundredths(ParamIndex p) { return p == InRlinOffset || p == IcodOffset; }

int DecimalsOf(const std::string& format) { return format == "0.00" ? 2 : 1; }

// The parameter a field stands for now: set-point fields follow the layout's entry offsets.
ParamIndex ParamOf(const TInstrument& in, const NumericField& f) {
    return f.setPointEntry >= 0 ? in.SetPointOffset[static_cast<std::size_t>(f.setPointEntry)] : f.index;
}

}  // namespace

// The limits of the control at p, as the table of the settings controls declares them: a set-point
// entry's control by its entry, any other by its fixed place; Other where no field is.
EntryKind EntryKindOf(const TInstrument& in, ParamIndex p) {
    const int entry = EntryAt(in, p);
    for (const SettingControl& c : SettingControls()) {
        if (c.kind != SettingKind::Number) continue;
        if (entry >= 0 ? c.setPointEntry == entry : c.index >= 0 && c.index == p) return c.limits;
    }
    return EntryKind::Other;
}

LimitInputs EntryLimits(const TInstrument& in) {
    LimitInputs limits;
    limits.conditional = (in.ED[RangeModeByte] & ConditionalUnits) != 0;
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
    if ((in.ED[RangeModeByte] & ConditionalUnits) == 0) return p;
    const int entry = EntryAt(in, p);
    if (entry < 10) return p;
    return in.SetPointOffset[static_cast<std::size_t>(entry - 10)];
}

int32_t ReadEntryRaw(const TInstrument& in, ParamIndex p) {
    const ParamIndex d = MapSetPoint(in, p);
    const bool layoutWidth = EntryAt(in, p) >= 0 || p == IoloSlot || p == IohiSlot;
    return layoutWidth ? in.ReadRangeWord(d) : int32_t{in.ReadLow16(d)};
}

int32_t StoreEntry(TInstrument& in, ParamIndex p, int64_t raw) {
    in.RangeType = in.ED[0];
    const int32_t n = LimitEntry(EntryKindOf(in, p), raw, EntryLimits(in));
    const int entry = EntryAt(in, MapSetPoint(in, p));
    if (EntryAt(in, p) >= 0 && entry >= 0) {
        in.WriteSetPoint(entry, n);
    } else if (p == DploSlot || p == DphiSlot || p == IoloSlot || p == IohiSlot) {
        in.WriteS32(p, n);
    } else if (p == InRlinOffset || p == IcodOffset) {
        in.WriteU16(p, static_cast<uint16_t>(n));
    }
    return n;
}

NumericEntry::NumericEntry(TInstrument& instrument, Controls& controls, FormRefresh& refresh)
    : instrument_(instrument), controls_(controls), refresh_(refresh) {}

void NumericEntry::InRlinEnter(std::string_view field) {
    EditFormat = "0.0";
    if (const NumericField* f = FindNumericField(field)) {
        EditParam = static_cast<int16_t>(ParamOf(instrument_, *f));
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
    const NumericField* f = FindNumericField(field);
    return f != nullptr && ParamOf(instrument_, *f) == EditParam;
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
    return static_cast<float>(ReadEntryRaw(instrument_, p) * (Hundredths(p) ? 0.01 : 0.1));
}

void NumericEntry::CommitValue(ParamIndex p, float v) {
    TInstrument& in = instrument_;
    in.RangeType = in.ED[0];
    // The handlers never pass a non-finite value; a direct caller's one stores nothing.
    if (!std::isfinite(v)) return;
    StoreEntry(in, p, ScaleToRaw(v, Hundredths(p) ? 100 : 10));
    refresh_.ShowInput(true);
    refresh_.ShowRangeAndOutput();
    refresh_.ShowSetPoints();
}

}  // namespace vok
