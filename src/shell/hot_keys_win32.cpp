// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Hot keys on Windows: RegisterHotKey on the main window, whose WM_HOTKEY messages Qt hands to a
// native event filter before its own handling.
#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>
#include <QWidget>
#include <vector>

#include "hot_keys.h"

namespace vok {

namespace {

class Win32HotKeys : public HotKeys, public QAbstractNativeEventFilter {
public:
    Win32HotKeys(QWidget* window, Handler handler)
        : window_(reinterpret_cast<HWND>(window->winId())), handler_(std::move(handler)) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~Win32HotKeys() override {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        releaseAll();
    }

    void registerAll() override {
        for (const HotKeyCombination& key : HotKeyTable()) {
            if (held(key.id)) continue;
            const UINT modifiers = MOD_CONTROL | MOD_SHIFT | (key.alt ? MOD_ALT : 0u) | MOD_NOREPEAT;
            // The virtual-key code of a Latin letter is its capital's character code.
            if (RegisterHotKey(window_, key.id, modifiers, static_cast<UINT>(key.letter))) {
                held_.push_back(key.id);
            }
            // Failed: another program holds the combination; the id never arrives.
        }
    }

    void releaseAll() override {
        for (const HotKeyCombination& key : HotKeyTable()) {
            for (auto it = held_.begin(); it != held_.end(); ++it) {
                if (*it != key.id) continue;
                UnregisterHotKey(window_, key.id);
                held_.erase(it);
                break;
            }
        }
    }

    bool held(int id) const override {
        for (const int h : held_) {
            if (h == id) return true;
        }
        return false;
    }

    QString backEnd() const override { return QStringLiteral("win32"); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "windows_generic_MSG" && eventType != "windows_dispatcher_MSG") return false;
        const auto* msg = static_cast<const MSG*>(message);
        if (msg->message != WM_HOTKEY || msg->hwnd != window_) return false;
        const int id = static_cast<int>(msg->wParam);
        if (!held(id)) return false;
        // Handled from the event queue, inside the application's notify() and its error box.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [handler = handler_, id] { handler(id); }, Qt::QueuedConnection);
        return true;
    }

private:
    HWND window_;
    Handler handler_;
    std::vector<int> held_;
};

}  // namespace

std::unique_ptr<HotKeys> MakeWin32HotKeys(QWidget* window, HotKeys::Handler handler) {
    return std::make_unique<Win32HotKeys>(window, std::move(handler));
}

}  // namespace vok
