// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The settings pages as views of ED: the binding of every list and of the check box to one byte
// of the image, the commits of an operator's change, and the refresh that rewrites every settings
// control from ED.
//
// A commit always writes ED first and then refreshes, so after every change the window shows what
// the image holds. Selections made by a refresh commit nothing; the one exception is CoolJunk,
// whose change of mark inside ShowInput runs CoolJunkClick at once, nested in that refresh: the
// window forwards only the operator's own picks and clicks (in Qt, QComboBox::activated and
// QCheckBox::clicked) and leaves this nested call to the core.
//
// The list items, the binding of each list to its byte and the captions are in
// params/input_types.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "params/instrument.h"
#include "view/controls.h"

namespace vok {

class FormRefresh {
public:
    // deviceAddress is the Modbus master's DeviceAddress, set by ShowInterface.
    FormRefresh(TInstrument& instrument, Controls& controls, uint8_t& deviceAddress);

    void ShowAll(bool reset);
    void ShowInput(bool resetRange);
    void ShowRangeAndOutput();
    void ShowSetPoints();
    void ShowInterface();
    void HideUnusedChannels();
    void ResetSetPoints();

    void CommitChoice(ParamIndex pos, uint8_t value);
    void CommitCheck(ParamIndex pos, bool checked);

    // Change handlers: the operator picked an item of the named list / clicked the named box.
    void SelMdChange(std::string_view sender);
    void CoolJunkClick(std::string_view sender);
    // The named list shows the item its byte of ED holds again: after text typed into it that
    // names no item, which commits nothing.
    void ShowList(std::string_view list);

private:
    TInstrument& instrument_;
    Controls& controls_;
    uint8_t& deviceAddress_;
};

}  // namespace vok
