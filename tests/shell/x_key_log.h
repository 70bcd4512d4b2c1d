// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The key presses the X server delivers to the test program, seen before Qt or the program's own
// filters handle them: a test holding a key knows from them that the server's auto-repeat has
// begun, instead of holding it for a span longer than the repeat delay and hoping.
#pragma once

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <map>

namespace vok::test {

class XKeyLog : public QAbstractNativeEventFilter {
public:
    XKeyLog() { QCoreApplication::instance()->installNativeEventFilter(this); }
    ~XKeyLog() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    XKeyLog(const XKeyLog&) = delete;
    XKeyLog& operator=(const XKeyLog&) = delete;

    // A key pressed again without being pressed anew: only the last key pressed repeats, and a
    // combination presses each of its keys once.
    bool Repeated() const {
        for (const auto& [code, count] : presses_) {
            if (count > 1) return true;
        }
        return false;
    }
    // How many different keys were pressed.
    std::size_t Keys() const { return presses_.size(); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS)
            ++presses_[static_cast<const xcb_key_press_event_t*>(message)->detail];
        return false;
    }

private:
    std::map<xcb_keycode_t, int> presses_;
};

}  // namespace vok::test
