// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "view/headless_controls.h"

namespace vok {
namespace {

// Value is deduced from the fallback alone, so the fallback's type is the return type. find() adds
// no entry for a control never written, and with the maps' std::less<> a string_view key is looked
// up without building a string.
template <class Map, class Key, class Value>
Value Get(const Map& map, const Key& key, Value fallback) {
    auto it = map.find(key);
    return it == map.end() ? fallback : it->second;
}

}  // namespace

void HeadlessControls::setText(std::string_view control, std::string_view text) {
    texts_[std::string(control)] = text;
}

std::string HeadlessControls::text(std::string_view control) const {
    return Get(texts_, control, std::string());
}

// Once a list has items, its text follows the selection: with two items, index 1 gives the second
// one's text, and -1 or 2 an empty text. The index is stored as given even when it lies outside. A
// control without items keeps its text.
void HeadlessControls::setIndex(std::string_view control, int index) {
    indices_[std::string(control)] = index;
    auto it = items_.find(control);
    if (it == items_.end()) return;
    const bool inside = index >= 0 && static_cast<std::size_t>(index) < it->second.size();
    texts_[std::string(control)] = inside ? it->second[static_cast<std::size_t>(index)] : std::string();
}

int HeadlessControls::index(std::string_view control) const { return Get(indices_, control, -1); }

void HeadlessControls::setItems(std::string_view control, const std::vector<std::string>& items) {
    items_[std::string(control)] = items;
    // The old selection and text go with the old items, else text() would still show an item that
    // is no longer in the list.
    indices_[std::string(control)] = -1;
    texts_[std::string(control)].clear();
}

void HeadlessControls::setChecked(std::string_view control, bool checked) {
    checks_[std::string(control)] = checked;
}
bool HeadlessControls::checked(std::string_view control) const { return Get(checks_, control, false); }
// Kept inverted, so that a control never touched reads as visible by the false fallback; enabled
// works the same way.
void HeadlessControls::setVisible(std::string_view control, bool visible) {
    hidden_[std::string(control)] = !visible;
}
bool HeadlessControls::visible(std::string_view control) const { return !Get(hidden_, control, false); }
void HeadlessControls::setEnabled(std::string_view control, bool enabled) {
    disabled_[std::string(control)] = !enabled;
}
bool HeadlessControls::enabled(std::string_view control) const { return !Get(disabled_, control, false); }
void HeadlessControls::setLeft(std::string_view control, int x) { lefts_[std::string(control)] = x; }
int HeadlessControls::left(std::string_view control) const { return Get(lefts_, control, 0); }

void HeadlessControls::setStatus(int panel, std::string_view text) {
    panels_[panel] = text;
    // The panel holds its last text only, reports_ each one in order. Nothing is said here:
    // ReportLine passes the same text to appendLog, which does that.
    if (panel == 4) reports_.emplace_back(text);
}

std::string HeadlessControls::status(int panel) const { return Get(panels_, panel, std::string()); }

void HeadlessControls::startTimer(std::string_view timer, int) { timers_[std::string(timer)] = true; }
// Erased, not set to false, because timerActive looks only for the key.
void HeadlessControls::stopTimer(std::string_view timer) { timers_.erase(std::string(timer)); }
bool HeadlessControls::timerActive(std::string_view timer) const {
    return timers_.count(std::string(timer)) != 0;
}

void HeadlessControls::messageBox(std::string_view text) {
    messages_.emplace_back(text);
    Say(text);
}

}  // namespace vok
