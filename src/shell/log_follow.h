// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The log pane keeps its newest line in view: when lines arrive, and when the pane is made
// smaller (the service panel opened, the splitter dragged), the view goes to the end. An operator
// who scrolls up to read keeps the view where they put it until they scroll back to the end.
//
// Following is decided by the scroll bar alone: at its end the pane follows, anywhere else not.
// A longer text or a smaller pane moves the end away without the operator, and is followed.
#pragma once

#include <QObject>

class QPlainTextEdit;

namespace vok {

class LogFollow : public QObject {
public:
    explicit LogFollow(QPlainTextEdit* pane);

    bool Following() const { return following_; }

private:
    bool following_ = true;
};

}  // namespace vok
