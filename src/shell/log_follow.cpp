// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "log_follow.h"

#include <QPlainTextEdit>
#include <QScrollBar>

namespace vok {

LogFollow::LogFollow(QPlainTextEdit* pane) : QObject(pane) {
    QScrollBar* bar = pane->verticalScrollBar();
    // The range changes with the text and the pane's size; the value only with a scroll (or a
    // range that shrank under it, which leaves it at the end).
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (following_) bar->setValue(maximum);
    });
    connect(bar, &QScrollBar::valueChanged, this,
            [this, bar](int value) { following_ = value >= bar->maximum(); });
}

}  // namespace vok
