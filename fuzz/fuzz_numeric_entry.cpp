// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Arbitrary text typed into the numeric fields and the password field, through the real handlers
// over fake controls: separator normalisation, parsing, conversion to the raw integer, the limits
// and the store into ED.
//
// The input's first bytes pick the field, the decimal separator, the layout, the input type, the range
// mode and how the commit happens (Enter or leaving the field); the rest is the text. Besides sanitizer
// reports it checks that a rejected text leaves ED alone and that an accepted one changes nothing
// but the parameter's own bytes, within the limits that hold whatever the range.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/configurator.h"
#include "build_settings.h"
#include "params/input_types.h"
#include "scripted_serial_device.h"
#include "support/fake_controls.h"
#include "support/inside.h"

namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

constexpr std::array<std::string_view, 17> Fields{"InRlin", "sCh1", "sCh2", "sCh3", "sCh4",    "sCh5",
                                                  "gCh1",   "gCh2", "gCh3", "gCh4", "gCh5",    "Dplo",
                                                  "Dphi",   "Iolo", "Iohi", "Icod", "PswValue"};

constexpr char BadNumber[] = "Неверный формат числа";

// Bytes of ED that a commit of parameter p may change: its slot, at the width it is stored with.
bool InsideSlot(const vok::TInstrument& instrument, vok::ParamIndex stored, int offset) {
    int width = 4;  // the range words fill their slot
    if (stored == 48 || stored == 52) width = 2;
    bool setPoint = false;
    for (int16_t entry : instrument.SetPointOffset) setPoint = setPoint || entry == stored;
    if (setPoint) width = instrument.IsLayout32() ? 4 : 2;
    return offset >= stored && offset < stored + width;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace vok;
    if (size < 3) return 0;
    const uint8_t pick = data[0];
    const uint8_t type = static_cast<uint8_t>(data[1] % InputTypeCount);
    const uint8_t how = data[2];
    const std::string text(reinterpret_cast<const char*>(data + 3), size - 3);

    TInstrument instrument;
    instrument.InitDefaults();
    test::FakeControls controls;
    controls.separator = (how & 0x02) != 0 ? ',' : '.';
    Configurator app(instrument, controls, controls,
                     std::make_unique<fuzz::ScriptedSerialDevice>(nullptr, 0));
    app.Start({{"/dev/fuzz", "fuzz"}});
    // Either layout, as a connection to an older or a newer instrument leaves it.
    instrument.SelectLayout((how & 0x01) != 0 ? Layout32Version : Layout32Version - 1);
    test::Inside(app).refresh.ShowAll(true);
    // The operator's own picks: the input type, then the range mode (bit 1: conditional units,
    // where the set-point fields map to entries 0..9).
    controls.setIndex("SelMd", type);
    app.ChooseItem("SelMd", controls.index("SelMd"));
    controls.setIndex("sRng", (how >> 2) & 0x03);
    app.ChooseItem("sRng", controls.index("sRng"));

    const std::string_view field = Fields[pick % Fields.size()];
    if (field == "PswValue") {
        const Image before = instrument.ED;
        controls.setText(field, text);
        bool rejected = false;
        try {
            app.WritePassword(controls.text("PswValue"));
        } catch (const HandlerError&) {
            rejected = true;
        }
        Require(instrument.ED == before, "the password never touches ED");
        if (rejected)
            Require(controls.text(field) == text, "a rejected password keeps its text");
        else
            Require(controls.text(field) == settings::DefaultPassword, "a sent password resets the field");
        return 0;
    }

    app.EnterField(field);
    const ParamIndex stored = test::Inside(app).entry.MapSetPoint(test::Inside(app).entry.EditParam);
    const Image before = instrument.ED;
    const std::size_t messagesBefore = controls.messages.size();
    controls.setText(field, text);
    bool rejected = false;
    try {
        if ((how & 0x10) != 0)
            app.FieldKey(field, KeyEnter, controls.text(field));
        else
            app.LeaveField(field, controls.text(field));
    } catch (const HandlerError& error) {
        rejected = true;
        Require(std::string_view(error.what()) == BadNumber, "a rejected text says why");
    }
    rejected = rejected || controls.messages.size() != messagesBefore;

    if (rejected) {
        Require(instrument.ED == before, "a rejected entry leaves ED alone");
        return 0;
    }
    for (int offset = 0; offset < static_cast<int>(before.size()); ++offset) {
        if (instrument.ED[offset] != before[offset]) {
            Require(InsideSlot(instrument, stored, offset), "a commit changes only its own parameter");
        }
    }
    if (stored == 52) Require(instrument.ReadU16(52) <= 10000, "InRlin stays within 0..100.00");
    if (stored == 48) Require(instrument.ReadU16(48) <= 2000, "Icod stays within 0..20.00");
    return 0;
}
