// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Controls without a window: the state of every named control kept in memory, for runs of the
// core that no operator watches (the batch command line, a read into a separate image). Lists show
// their selected item as their text, as a combo box does. The report lines and message boxes are
// kept, so that the caller can say what went wrong; when a function is given, every log-pane line
// and message box also goes to it as it comes (standard error for the command-line measurement).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "view/controls.h"
#include "view/log_sink.h"

namespace vok {

class HeadlessControls : public Controls, public LogSink {
public:
    explicit HeadlessControls(std::function<void(std::string_view)> say = {}) : say_(std::move(say)) {}

    void setText(std::string_view control, std::string_view text) override;
    std::string text(std::string_view control) const override;
    void setIndex(std::string_view control, int index) override;
    int index(std::string_view control) const override;
    void setItems(std::string_view control, const std::vector<std::string>& items) override;
    void setChecked(std::string_view control, bool checked) override;
    bool checked(std::string_view control) const override;
    void setDown(std::string_view, bool) override {}
    void setVisible(std::string_view control, bool visible) override;
    bool visible(std::string_view control) const override;
    void setEnabled(std::string_view control, bool enabled) override;
    bool enabled(std::string_view control) const override;
    void setLeft(std::string_view control, int x) override;
    int left(std::string_view control) const override;
    void setPosition(std::string_view, int) override {}
    void setStatus(int panel, std::string_view text) override;
    std::string status(int panel) const override;
    void repaintStatus() override {}
    void appendLog(std::string_view line) override { Say(line); }
    void clearLog() override {}
    void appendLine(std::string_view line) override { Say(line); }
    void clear() override {}
    void startTimer(std::string_view timer, int intervalMs) override;
    void stopTimer(std::string_view timer) override;
    bool timerActive(std::string_view timer) const override;
    void messageBox(std::string_view text) override;
    void beep() override {}
    char decimalSeparator() const override { return '.'; }

    // Every text status panel 4 was given (the report lines), and every message box, in order.
    const std::vector<std::string>& reports() const { return reports_; }
    const std::vector<std::string>& messages() const { return messages_; }

private:
    void Say(std::string_view text) {
        if (say_) say_(text);
    }

    std::function<void(std::string_view)> say_;
    std::map<std::string, std::string, std::less<>> texts_;
    std::map<std::string, int, std::less<>> indices_;
    std::map<std::string, std::vector<std::string>, std::less<>> items_;
    std::map<std::string, bool, std::less<>> checks_, hidden_, disabled_, timers_;
    std::map<std::string, int, std::less<>> lefts_;
    std::map<int, std::string> panels_;
    std::vector<std::string> reports_;
    std::vector<std::string> messages_;
};

}  // namespace vok
