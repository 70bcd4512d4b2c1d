// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The core's view of the window (vok::Controls) and its log sink, over the Qt widgets of a form.
//
// Controls are found by objectName under the root widget and remembered. Selections made here
// never raise the signals the window's handlers listen to (QComboBox::activated and
// QAbstractButton::clicked are emitted for the operator's own actions only), so a refresh runs
// no commit. The status bar's four panels are the labels StatusPanel1..StatusPanel4 inside
// StatusProg; the timers are QTimer children of the root, by objectName.
//
// The core only writes through vok::Controls; the readers here (text, index, checked, ...) are the
// window's own and its tests'.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "view/controls.h"
#include "view/log_sink.h"

class QTimer;
class QLabel;

namespace vok {

class QtControls : public Controls, public LogSink {
public:
    explicit QtControls(QWidget* root);

    void setText(std::string_view control, std::string_view text) override;
    std::string text(std::string_view control) const;
    void setIndex(std::string_view control, int index) override;
    int index(std::string_view control) const;
    void setItems(std::string_view control, const std::vector<std::string>& items) override;
    void setChecked(std::string_view control, bool checked) override;
    bool checked(std::string_view control) const;
    void setDown(std::string_view control, bool down) override;
    void setVisible(std::string_view control, bool visible) override;
    bool visible(std::string_view control) const;
    void setEnabled(std::string_view control, bool enabled) override;
    bool enabled(std::string_view control) const;
    void setInPlaceOf(std::string_view control, std::string_view other) override;
    int left(std::string_view control) const;
    void setPosition(std::string_view control, int position) override;
    void setStatus(int panel, std::string_view text) override;
    std::string status(int panel) const;
    void repaintStatus() override;
    void appendLog(std::string_view line) override;
    void clearLog() override;
    void startTimer(std::string_view timer, int intervalMs) override;
    void stopTimer(std::string_view timer) override;
    bool timerActive(std::string_view timer) const;
    void messageBox(std::string_view text) override;
    bool question(std::string_view text) override;
    int choose(std::string_view text, const std::vector<std::string>& buttons) override;
    void beep() override;
    char decimalSeparator() const override;

    void appendLine(std::string_view line) override { appendLog(line); }
    void clear() override { clearLog(); }

    int beepCount() const { return beeps_; }  // beeps sounded so far

    // Told of every line the log pane receives (the time-stamped copy in a file).
    std::function<void(std::string_view)> lineAppended;
    // Called after the core has started or stopped a timer (the exchange gate forgets its late tick).
    std::function<void(QTimer*)> timerChanged;

    // Names the core asked for that the form does not have (each once); empty in a sound build.
    const std::set<std::string, std::less<>>& unknownNames() const { return unknown_; }

private:
    QObject* find(std::string_view name) const;
    template <class T>
    T* get(std::string_view name) const;
    QLabel* panel(int panel) const;

    QWidget* root_;
    mutable std::map<std::string, QPointer<QObject>, std::less<>> cache_;
    mutable std::set<std::string, std::less<>> unknown_;
    std::map<std::string, int, std::less<>> ownLefts_;  // where the form laid out a control that moved
    int beeps_ = 0;
};

}  // namespace vok
