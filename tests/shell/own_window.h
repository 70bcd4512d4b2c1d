// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// A main window of its own for every test function, over a fresh instrument record, with no line
// behind it: the window tests that look at the form itself derive from it beside QObject, open it
// from init() and close it from cleanup().
#pragma once

#include <QString>
#include <QWidget>
#include <QtTest>
#include <memory>
#include <vector>

#include "find_named.h"
#include "main_window.h"
#include "params/instrument.h"

namespace vok::test {

class OwnWindow {
protected:
    std::unique_ptr<vok::TInstrument> instrument_;
    std::unique_ptr<vok::TMs> window_;

    template <class T = QWidget>
    T* widget(const QString& name) {
        return FindNamed<T>(*window_, name);
    }

    // Shown and exposed; false if the platform never exposed it.
    bool Open(const std::vector<vok::PortEntry>& ports = {{"/dev/null", "ttyS0"}}) {
        Close();
        instrument_ = std::make_unique<vok::TInstrument>();
        window_ = std::make_unique<vok::TMs>(*instrument_, ports);
        window_->show();
        return QTest::qWaitForWindowExposed(window_.get());
    }

    void Close() {
        window_.reset();
        instrument_.reset();
    }
};

}  // namespace vok::test
