// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "hot_keys.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QMetaObject>
#include <QPointer>
#include <QShortcut>
#include <QWidget>
#include <map>

#include "build_settings.h"

namespace vok {

const std::array<HotKeyCombination, 5>& HotKeyTable() {
    static const std::array<HotKeyCombination, 5> table{{
        {14, false, settings::HotKey14},
        {13, true, settings::HotKey13},
        {12, true, settings::HotKey12},
        {11, false, settings::HotKey11},
        {10, false, settings::HotKey10},
    }};
    return table;
}

namespace {

// Keeps one QShortcut per id, owned by the window as its parent. The map holds guarded pointers
// because the window may delete its children before this object goes.
class ShortcutHotKeys : public HotKeys {
public:
    ShortcutHotKeys(QWidget* window, Handler handler) : window_(window), handler_(std::move(handler)) {}
    ~ShortcutHotKeys() override { releaseAll(); }

    void registerAll() override {
        for (const HotKeyCombination& key : HotKeyTable()) {
            // A second call must not add a twin: Qt treats two equal shortcuts as ambiguous and
            // does not emit activated for them.
            if (shortcuts_.count(key.id) != 0) continue;
            Qt::KeyboardModifiers modifiers = Qt::ControlModifier | Qt::ShiftModifier;
            if (key.alt) modifiers |= Qt::AltModifier;
            // Qt's letter keys are consecutive, so 'C' gives Key_A + 2, which is Key_C; this holds
            // for capital letters only.
            const auto letter = static_cast<Qt::Key>(Qt::Key_A + (key.letter - 'A'));
            auto* shortcut = new QShortcut(QKeySequence(QKeyCombination(modifiers, letter)), window_);
            // Acts in every window of the program, not just in window_.
            shortcut->setContext(Qt::ApplicationShortcut);
            // A combination kept down counts as one press.
            shortcut->setAutoRepeat(false);
            const int id = key.id;
            // Queued like the system-wide back-ends, so every back-end delivers the same way.
            QObject::connect(shortcut, &QShortcut::activated, window_, [this, id] {
                // The queued call carries its own copy of the handler, so it can run after this
                // object is gone; it is dropped if the window is destroyed first.
                QMetaObject::invokeMethod(
                    window_, [handler = handler_, id] { handler(id); }, Qt::QueuedConnection);
            });
            shortcuts_[key.id] = shortcut;
        }
    }

    void releaseAll() override {
        for (const HotKeyCombination& key : HotKeyTable()) {
            auto it = shortcuts_.find(key.id);
            if (it == shortcuts_.end()) continue;
            delete it->second.data();  // null when the window already took it down
            shortcuts_.erase(it);
        }
    }

    bool held(int id) const override { return shortcuts_.count(id) != 0; }
    QString backEnd() const override { return QStringLiteral("shortcut"); }

private:
    QWidget* window_;
    Handler handler_;
    std::map<int, QPointer<QShortcut>> shortcuts_;
};

}  // namespace

std::unique_ptr<HotKeys> MakeShortcutHotKeys(QWidget* window, HotKeys::Handler handler) {
    return std::make_unique<ShortcutHotKeys>(window, std::move(handler));
}

std::unique_ptr<HotKeys> MakeHotKeys(QWidget* window, HotKeys::Handler handler) {
#if defined(_WIN32)
    return MakeWin32HotKeys(window, std::move(handler));
#else
#if defined(VOK_HAVE_X11)
    // Passes a copy, not a move: on a null result the handler is still needed for the shortcut
    // back-end below.
    if (auto x11 = MakeX11HotKeys(handler)) return x11;
#endif
    return MakeShortcutHotKeys(window, std::move(handler));
#endif
}

}  // namespace vok
