// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "port_combo_box.h"

#include <QLineEdit>

namespace vok {

PortComboBox::PortComboBox(QWidget* parent) : ElidingComboBox(parent) {
    setEditable(true);
    // Enter hands the text to the core, which adds it as an entry of its own; the box itself
    // neither adds items nor completes the typing into an item that merely begins alike.
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    // A long entry shows from its start, "COM3 (serial/by-id/...", the number first.
    connect(this, &QComboBox::currentIndexChanged, this, [this] { lineEdit()->setCursorPosition(0); });
}

void PortComboBox::showPopup() {
    emit aboutToShowPopup();
    ElidingComboBox::showPopup();
}

void PortComboBox::paintEvent(QPaintEvent* event) {
    if (isEditable()) {
        // Typed text is shown whole, not elided.
        QComboBox::paintEvent(event);  // NOLINT(bugprone-parent-virtual-call)
    } else {
        ElidingComboBox::paintEvent(event);
    }
}

}  // namespace vok
