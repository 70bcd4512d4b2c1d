// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// A view that shows nothing, for the core without a window (the batch command line, a read into
// an image of its own): every write goes nowhere, questions are answered no. When a function is
// given, every line of the log pane (the report lines, the traffic log) goes to it as it comes.
#pragma once

#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "view/controls.h"
#include "view/log_sink.h"

namespace vok {

class SilentView : public Controls, public LogSink {
public:
    explicit SilentView(std::function<void(std::string_view)> say = {}) : say_(std::move(say)) {}

    void setText(std::string_view, std::string_view) override {}
    void setIndex(std::string_view, int) override {}
    void setItems(std::string_view, const std::vector<std::string>&) override {}
    void setChecked(std::string_view, bool) override {}
    void setDown(std::string_view, bool) override {}
    void setVisible(std::string_view, bool) override {}
    void setEnabled(std::string_view, bool) override {}
    void setInPlaceOf(std::string_view, std::string_view) override {}
    void setPosition(std::string_view, int) override {}
    void setStatus(int, std::string_view) override {}
    void repaintStatus() override {}
    void appendLog(std::string_view line) override { Say(line); }
    void clearLog() override {}
    void appendLine(std::string_view line) override { Say(line); }
    void clear() override {}
    void startTimer(std::string_view, int) override {}
    void stopTimer(std::string_view) override {}
    void messageBox(std::string_view text) override { Say(text); }
    void beep() override {}
    char decimalSeparator() const override { return '.'; }

private:
    void Say(std::string_view text) {
        if (say_) say_(text);
    }

    std::function<void(std::string_view)> say_;
};

}  // namespace vok
