// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Letting the window finish what it has queued for itself before a test checks that nothing more
// happened: a second box, a click held for later, a frame sent after a cancel. Everything the
// window does afterwards starts from its event queue, so once a few calls posted behind it have
// run (each round may post the next step) and no further modal box is open, it has happened,
// however slow the machine; a fast one does not wait at all.
#pragma once

#include <QApplication>
#include <QMetaObject>
#include <QtTest>
#include <memory>

namespace vok::test {

inline bool Settle(int timeoutMs = 20000) {
    QWidget* const modal = QApplication::activeModalWidget();  // a dialog the test has open stays
    for (int round = 0; round < 4; ++round) {
        // Shared: a call still queued when the wait gives up must not write to a gone frame.
        const auto reached = std::make_shared<bool>(false);
        QMetaObject::invokeMethod(
            qApp, [reached] { *reached = true; }, Qt::QueuedConnection);
        if (!QTest::qWaitFor([&] { return *reached && QApplication::activeModalWidget() == modal; },
                             timeoutMs))
            return false;
    }
    return true;
}

}  // namespace vok::test
