// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// A settings window without a window: an instrument record, fake controls whose lists carry the
// real items, and the refresh and numeric entry over them, started the way the main window's
// start-up does it. Operator actions are simulated the way the window delivers them: a pick sets
// the list's index and then runs the change handler; a click on the box flips its mark first.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "params/form_refresh.h"
#include "params/input_types.h"
#include "params/instrument.h"
#include "params/numeric_entry.h"
#include "support/fake_controls.h"

namespace vok::test {

class ParamsWindow {
public:
    explicit ParamsWindow(char separator = '.') {
        controls.separator = separator;
        for (const ListBindingEntry& list : ListBindings())
            controls.setItems(list.name, ListItems(list.name));
        controls.setItems("DevAdr", ListItems("DevAdr"));
        controls.setItems("DevSpd", ListItems("DevSpd"));
        instrument.InitDefaults();
        refresh.ShowAll(true);
        refresh.ShowInterface();
        refresh.HideUnusedChannels();
    }

    // What a connection does for an instrument of this version: its layout's factory image.
    void Connect(int32_t version) {
        instrument.SelectLayout(version);
        refresh.ShowAll(true);
    }
    void ConnectLayout32() { Connect(Layout32Version); }
    void ConnectLayout16() { Connect(Layout32Version - 1); }

    // What a configuration read does: the image arrives in EE, is taken into ED, and the window is
    // refreshed without reset.
    void ReadConfiguration(const Image& image) {
        instrument.EE = image;
        instrument.AcceptRead();
        refresh.ShowAll(false);
    }

    // The operator picks the item with this text (or index) in a list.
    void Pick(std::string_view list, int index) {
        controls.setIndex(list, index);
        refresh.SelMdChange(list, index);
    }
    void Pick(std::string_view list, std::string_view item) {
        const auto& items = ListItems(list);
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i] == item) return Pick(list, static_cast<int>(i));
        }
        ADD_FAILURE() << "no item \"" << item << "\" in " << list;
    }
    void ClickCoolJunk() {
        controls.setChecked("CoolJunk", !controls.checked("CoolJunk"));
        refresh.CoolJunkClick("CoolJunk", controls.checked("CoolJunk"));
    }

    // The operator enters a field, types a text and leaves it (or presses Enter in it).
    void Type(std::string_view field, std::string_view text) {
        entry.InRlinEnter(field);
        controls.setText(field, text);
        entry.InRlinExit(field, controls.text(field));
    }
    void TypeEnter(std::string_view field, std::string_view text) {
        entry.InRlinEnter(field);
        controls.setText(field, text);
        entry.InRlinKeyDown(field, KeyEnter, controls.text(field));
    }

    int32_t Word(ParamIndex slot) const { return instrument.ReadRangeWord(slot); }
    std::string Text(std::string_view control) const { return controls.text(control); }

    TInstrument instrument;
    FakeControls controls;
    uint8_t deviceAddress = 0;
    FormRefresh refresh{instrument, controls, deviceAddress};
    NumericEntry entry{instrument, controls, refresh};
};

// Bytes from a text of hexadecimal pairs, "16 00 03".
std::vector<uint8_t> HexBytes(std::string_view text);

}  // namespace vok::test
