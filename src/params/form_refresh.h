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
// params/input_types.h; the refresh of every list and numeric field is derived from its row there
// (the page that shows it, its codec, its decimals), the rest of the refresh is written out here.
//
// The refresh keeps what the core shows and the window cannot be asked for: the mark of CoolJunk,
// the speed index of DevSpd and the left edge of RngUE.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "params/instrument.h"
#include "view/controls.h"

namespace vok {

class FormRefresh {
public:
    // deviceAddress is the address the requests go to (the instrument's), set by ShowInterface;
    // speedIndex is the instrument's line speed, the index of DevSpd (-1 none), set by ShowInterface and
    // ShowSpeed. Without speedIndex the refresh keeps one of its own.
    FormRefresh(TInstrument& instrument, Controls& controls, uint8_t& deviceAddress);
    FormRefresh(TInstrument& instrument, Controls& controls, uint8_t& deviceAddress, int& speedIndex);
    FormRefresh(const FormRefresh&) = delete;
    FormRefresh& operator=(const FormRefresh&) = delete;

    void ShowAll(bool reset);
    void ShowInput(bool resetRange);
    void ShowRangeAndOutput();
    void ShowSetPoints();
    void ShowInterface();
    // DevSpd shows the speed index (one with no item selects nothing) and the session takes it.
    void ShowSpeed(int speedIndex);
    int SpeedIndex() const { return speedIndex_; }
    // The item of DevSpd at the session's speed index; empty for none.
    std::string SpeedText() const;
    void HideUnusedChannels();
    void ResetSetPoints();

    void CommitChoice(ParamIndex pos, uint8_t value);
    void CommitCheck(ParamIndex pos, bool checked);

    // Change handlers: the operator picked item `index` of the named list (-1: a typed text that
    // names none) / clicked the named box, which now shows `checked`.
    void SelMdChange(std::string_view sender, int index);
    void CoolJunkClick(std::string_view sender, bool checked);
    // The named list shows the item its byte of ED holds again: after text typed into it that
    // names no item, which commits nothing.
    void ShowList(std::string_view list);

private:
    int ownSpeedIndex_ = -1;  // before speedIndex_, which may refer to it
    TInstrument& instrument_;
    Controls& controls_;
    uint8_t& deviceAddress_;
    int& speedIndex_;
    bool coolJunkMark_ = false;  // a fresh check box has none
};

// The unit mUnit shows for ED: two spaces for conditional units.
std::string_view MeasuredUnit(const TInstrument& in);

}  // namespace vok
