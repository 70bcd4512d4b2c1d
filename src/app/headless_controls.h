// The window's controls without a window, for the runs of the program from the command line: texts,
// selections and states are kept as the window would keep them, so the core works unchanged;
// the log pane's lines and the message boxes go to a function instead (standard error).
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
    explicit HeadlessControls(std::function<void(std::string_view)> say) : say_(std::move(say)) {}

    void setText(std::string_view control, std::string_view text) override;
    std::string text(std::string_view control) const override;
    // A list shows its selected item as its text, as a combo box does.
    void setIndex(std::string_view control, int index) override;
    int index(std::string_view control) const override;
    void setItems(std::string_view control, const std::vector<std::string>& items) override;
    void setChecked(std::string_view control, bool checked) override { flags_[Key("checked", control)] = checked; }
    bool checked(std::string_view control) const override { return Flag("checked", control, false); }
    void setDown(std::string_view control, bool down) override { flags_[Key("down", control)] = down; }
    void setVisible(std::string_view control, bool visible) override { flags_[Key("visible", control)] = visible; }
    bool visible(std::string_view control) const override { return Flag("visible", control, true); }
    void setEnabled(std::string_view control, bool enabled) override { flags_[Key("enabled", control)] = enabled; }
    bool enabled(std::string_view control) const override { return Flag("enabled", control, true); }
    void setLeft(std::string_view, int) override {}
    int left(std::string_view) const override { return 0; }
    void setPosition(std::string_view, int) override {}
    void setStatus(int panel, std::string_view text) override { status_[panel] = text; }
    std::string status(int panel) const override;
    void repaintStatus() override {}
    void appendLog(std::string_view line) override { say_(line); }
    void clearLog() override {}
    void startTimer(std::string_view, int) override {}
    void stopTimer(std::string_view) override {}
    bool timerActive(std::string_view) const override { return false; }
    void messageBox(std::string_view text) override { say_(text); }
    void beep() override {}
    char decimalSeparator() const override { return '.'; }

    void appendLine(std::string_view line) override { appendLog(line); }
    void clear() override {}

private:
    static std::string Key(std::string_view kind, std::string_view control);
    bool Flag(std::string_view kind, std::string_view control, bool fallback) const;

    std::function<void(std::string_view)> say_;
    std::map<std::string, std::string, std::less<>> texts_;
    std::map<std::string, int, std::less<>> indices_;
    std::map<std::string, std::vector<std::string>, std::less<>> items_;
    std::map<std::string, bool, std::less<>> flags_;
    std::map<int, std::string> status_;
};

}  // namespace vok
