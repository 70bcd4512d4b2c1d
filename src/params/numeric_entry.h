// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The sixteen numeric entry fields: filled from ED with their decimals when entered, converted,
// limited and stored when Enter is pressed or the field is left.
//
// The window does the rest of what a field needs (see NumericFields() in params/input_types.h):
// it selects the whole text after InRlinEnter, gives the fields their maximum length, and calls
// InRlinExit only when the operator really leaves the field, not when a message box, a menu or
// another application takes the focus. The reading and limits themselves are in
// params/number_text.h and params/entry_limits.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "params/entry_limits.h"
#include "params/form_refresh.h"
#include "params/instrument.h"
#include "view/controls.h"

namespace vok {

inline constexpr int KeyEnter = 13;

// What a commit does to the image, without the window: the kind of the parameter at p, the limits
// read from ED, the conditional-unit entry a set point stands for, and the raw value as the field
// reads it and stores it. A configuration file's numbers go through the same functions.
EntryKind EntryKindOf(const TInstrument& in, ParamIndex p);
LimitInputs EntryLimits(const TInstrument& in);
ParamIndex MapSetPoint(const TInstrument& in, ParamIndex p);
int32_t ReadEntryRaw(const TInstrument& in, ParamIndex p);  // unscaled ReadParam
// Limits n as the commit of a typed value does and stores it; returns what was stored.
int32_t StoreEntry(TInstrument& in, ParamIndex p, int64_t n);

class NumericEntry {
public:
    NumericEntry(TInstrument& instrument, Controls& controls, FormRefresh& refresh);

    int16_t EditParam = 0;
    float EditValue = 0.0f;
    std::string EditFormat = "0.0";

    // The three handlers shared by all sixteen fields; text is what the field holds at the key or
    // when it is left. A text that is not a number raises
    // HandlerError("Неверный формат числа") after nothing has been stored. Enter and leaving
    // commit only from the field EditParam belongs to; any other field's commit stores nothing.
    void InRlinEnter(std::string_view field);
    void InRlinKeyDown(std::string_view field, int key, std::string_view text);
    void InRlinExit(std::string_view field, std::string_view text);

    // Whether EditParam is this field's parameter (it was the field last entered).
    bool Entered(std::string_view field) const;

    ParamIndex MapSetPoint(ParamIndex p) const;
    float ReadParam(ParamIndex p) const;
    void CommitValue(ParamIndex p, float v);

private:
    void Commit(std::string_view field, std::string_view text);

    TInstrument& instrument_;
    Controls& controls_;
    FormRefresh& refresh_;
};

}  // namespace vok
