// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Controls over plain maps, for tests of the core without a window. The core only writes them;
// the tests read them back here. A control that was never set reads as empty / -1 / false /
// visible / enabled, like a fresh widget.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "view/controls.h"
#include "view/log_sink.h"

namespace vok::test {

class FakeControls : public Controls, public LogSink {
public:
    void setText(std::string_view c, std::string_view t) override { texts[std::string(c)] = t; }
    std::string text(std::string_view c) const { return get(texts, c, std::string()); }
    // A list with items shows the selected item in its edit line, like a combo box.
    void setIndex(std::string_view c, int i) override {
        indices[std::string(c)] = i;
        auto it = items.find(c);
        if (it != items.end()) {
            bool inside = i >= 0 && static_cast<std::size_t>(i) < it->second.size();
            texts[std::string(c)] = inside ? it->second[static_cast<std::size_t>(i)] : std::string();
        }
    }
    void setItems(std::string_view c, const std::vector<std::string>& list) override {
        items[std::string(c)] = list;
        indices[std::string(c)] = -1;
        texts[std::string(c)].clear();
    }
    int index(std::string_view c) const { return get(indices, c, -1); }
    void setChecked(std::string_view c, bool b) override { checks[std::string(c)] = b; }
    bool checked(std::string_view c) const { return get(checks, c, false); }
    void setDown(std::string_view c, bool b) override { downs[std::string(c)] = b; }
    void setVisible(std::string_view c, bool b) override { visibility[std::string(c)] = b; }
    bool visible(std::string_view c) const { return get(visibility, c, true); }
    void setEnabled(std::string_view c, bool b) override { enabling[std::string(c)] = b; }
    bool enabled(std::string_view c) const { return get(enabling, c, true); }
    void setInPlaceOf(std::string_view c, std::string_view other) override { places[std::string(c)] = other; }
    // The control whose place it takes; empty in its own.
    std::string placeOf(std::string_view c) const { return get(places, c, std::string()); }
    void setPosition(std::string_view c, int p) override { positions[std::string(c)] = p; }
    void setStatus(int panel, std::string_view t) override { panels[panel] = t; }
    std::string status(int panel) const { return get(panels, panel, std::string()); }
    void repaintStatus() override { ++repaints; }
    void appendLog(std::string_view line) override { log.emplace_back(line); }
    void clearLog() override { log.clear(); }
    void appendLine(std::string_view line) override { appendLog(line); }
    void clear() override { clearLog(); }
    void startTimer(std::string_view t, int ms) override { timers[std::string(t)] = ms; }
    void stopTimer(std::string_view t) override { timers.erase(std::string(t)); }
    bool timerActive(std::string_view t) const { return timers.count(std::string(t)) != 0; }
    void messageBox(std::string_view t) override { messages.emplace_back(t); }
    // Every question is recorded and answered with answer.
    bool question(std::string_view t) override {
        questions.emplace_back(t);
        return answer;
    }
    // Every choice is recorded with its buttons and answered with choice.
    int choose(std::string_view t, const std::vector<std::string>& buttons) override {
        choices.emplace_back(t);
        choiceButtons = buttons;
        return choice;
    }
    void beep() override { ++beeps; }
    char decimalSeparator() const override { return separator; }

    bool down(std::string_view c) const { return get(downs, c, false); }
    int position(std::string_view c) const { return get(positions, c, 0); }

    std::map<std::string, std::string, std::less<>> texts, places;
    std::map<std::string, int, std::less<>> indices;
    std::map<std::string, bool, std::less<>> checks, downs, visibility, enabling;
    std::map<std::string, int, std::less<>> positions, timers;
    std::map<std::string, std::vector<std::string>, std::less<>> items;
    std::map<int, std::string> panels;
    std::vector<std::string> log;
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    bool answer = true;
    std::vector<std::string> choices;
    std::vector<std::string> choiceButtons;  // of the last choice
    int choice = -1;
    int repaints = 0;
    int beeps = 0;
    char separator = '.';

private:
    template <class Map, class Key, class Value>
    static Value get(const Map& map, const Key& key, Value fallback) {
        auto it = map.find(key);
        return it == map.end() ? fallback : it->second;
    }
};

}  // namespace vok::test
