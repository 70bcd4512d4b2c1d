// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The main window as the core sees it: named controls that the core writes and never reads.
//
// Every operation of the core that changes what the operator sees goes through this interface,
// naming the control by its object name ("SelMd", "DevSpd", "StatusProg", ...). What the operator
// does comes the other way, as values carried by the window's events (the item picked, the text
// typed, the mark set); the core keeps its own state and reads none back from here. The Qt window
// implements it over its widgets; tests implement it over plain maps (tests/support/fake_controls.h),
// and runs without a window over nothing (view/silent_view.h). Texts are UTF-8.
//
// Setting a list's selection here never runs that list's change handler: only the operator's own
// pick does. The core runs the one exception (the check box CoolJunk) itself.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vok {

class Controls {
public:
    virtual ~Controls() = default;

    // Caption of a label, button or group, or the text of an edit field or of a list's edit line.
    virtual void setText(std::string_view control, std::string_view text) = 0;

    // Selected item of a drop-down list; -1 when nothing is selected.
    virtual void setIndex(std::string_view control, int index) = 0;
    // Replaces the items of a drop-down list (SetCom is the one list filled at run time); nothing
    // is selected afterwards.
    virtual void setItems(std::string_view control, const std::vector<std::string>& items) = 0;

    virtual void setChecked(std::string_view control, bool checked) = 0;  // check box
    virtual void setDown(std::string_view control, bool down) = 0;        // latching button

    virtual void setVisible(std::string_view control, bool visible) = 0;
    virtual void setEnabled(std::string_view control, bool enabled) = 0;

    // Puts a control into the place of another one, which is hidden then, or back into its own
    // place when other is empty. Where those places lie is the window's to know.
    virtual void setInPlaceOf(std::string_view control, std::string_view other) = 0;

    virtual void setPosition(std::string_view control, int position) = 0;  // progress bar

    // Status bar StatusProg, panels 1..4. repaintStatus() draws it at once, before a blocking exchange.
    virtual void setStatus(int panel, std::string_view text) = 0;
    virtual void repaintStatus() = 0;

    // The log pane InforF: lines are only appended, or all removed.
    virtual void appendLog(std::string_view line) = 0;
    virtual void clearLog() = 0;

    // The timers TimReadMGR and TimerTestConnect, by name.
    virtual void startTimer(std::string_view timer, int intervalMs) = 0;
    virtual void stopTimer(std::string_view timer) = 0;

    // A modal box with one OK button; returns when the operator has closed it.
    virtual void messageBox(std::string_view text) = 0;
    // The program's questions are worded in view/questions.h and asked through these two.
    // A modal question with the buttons "Да" and "Нет"; true only for "Да". Without anyone to
    // answer it the answer is no, so that nothing is overwritten or thrown away unasked.
    virtual bool question(std::string_view) { return false; }
    // A modal question with one button per text, in that order: the index of the button pressed,
    // or -1 when the box was closed without one or nobody is there to answer.
    virtual int choose(std::string_view, const std::vector<std::string>&) { return -1; }
    virtual void beep() = 0;

    // The operating system's decimal separator, ',' or '.'.
    virtual char decimalSeparator() const = 0;
};

// Raised by an event handler for the window's standard error box; the handler ends there.
class HandlerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace vok
