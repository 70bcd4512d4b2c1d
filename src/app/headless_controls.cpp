/*
 * Keeps what the core writes to its controls in maps and answers its reads from them, with a
 * default for a control not yet written: empty text, index -1 or the caller's fallback. A list's
 * text follows its selection, so setIndex and setItems update the text map too.
 */
#include "app/headless_controls.h"

namespace vok {

void HeadlessControls::setText(std::string_view control, std::string_view text) {
    texts_[std::string(control)] = text;
}

std::string HeadlessControls::text(std::string_view control) const {
    const auto it = texts_.find(control);
    return it == texts_.end() ? std::string() : it->second;
}

void HeadlessControls::setIndex(std::string_view control, int index) {
    indices_[std::string(control)] = index;
    const auto list = items_.find(control);
    if (list == items_.end()) return;
    // An index outside the list, such as -1, is kept as given but empties the text. A control
    // without items has returned above with its text untouched.
    const bool inside = index >= 0 && static_cast<std::size_t>(index) < list->second.size();
    texts_[std::string(control)] = inside ? list->second[static_cast<std::size_t>(index)] : std::string();
}

int HeadlessControls::index(std::string_view control) const {
    const auto it = indices_.find(control);
    return it == indices_.end() ? -1 : it->second;
}

void HeadlessControls::setItems(std::string_view control, const std::vector<std::string>& items) {
    items_[std::string(control)] = items;
    indices_[std::string(control)] = -1;
    texts_[std::string(control)].clear();
}

std::string HeadlessControls::status(int panel) const {
    const auto it = status_.find(panel);
    return it == status_.end() ? std::string() : it->second;
}

std::string HeadlessControls::Key(std::string_view kind, std::string_view control) {
    // One map holds every kind of state, told apart by the prefix: "checked:Box" and "enabled:Box"
    // are separate entries.
    std::string key(kind);
    key += ':';
    key += control;
    return key;
}

bool HeadlessControls::Flag(std::string_view kind, std::string_view control, bool fallback) const {
    const auto it = flags_.find(Key(kind, control));
    return it == flags_.end() ? fallback : it->second;
}

}  // namespace vok
