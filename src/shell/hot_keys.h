// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The five system-wide key combinations of the service mode.
//
// Each id has a modifier set and one letter key (a build setting). They are held from the
// window's start-up until it closes and act whichever application has the keyboard focus; a
// combination another program already holds is skipped and its id never arrives. Arriving ids
// are handed to the handler through the event queue, so an error the handler raises reaches the
// application's error box like any other handler's.
//
// Back-ends: X11 key grabs on the root window (hot_keys_x11.cpp), Win32 RegisterHotKey
// (hot_keys_win32.cpp), and, where neither is there (offscreen, Wayland), shortcuts that act
// while one of the program's own windows is active (hot_keys.cpp).
#pragma once

#include <QString>
#include <array>
#include <functional>
#include <memory>

class QWidget;

namespace vok {

struct HotKeyCombination {
    int id;
    bool alt;     // Ctrl+Alt+Shift when set, else Ctrl+Shift
    char letter;  // capital Latin letter
};

// Ids 14, 13, 12, 11, 10: the order in which they are registered and released.
const std::array<HotKeyCombination, 5>& HotKeyTable();

class HotKeys {
public:
    using Handler = std::function<void(int id)>;

    virtual ~HotKeys() = default;
    // Takes the combinations in table order; one that cannot be had is skipped.
    virtual void registerAll() = 0;
    // Lets them go, in table order.
    virtual void releaseAll() = 0;
    virtual bool held(int id) const = 0;
    virtual QString backEnd() const = 0;  // "x11", "win32" or "shortcut"
};

// The back-end of the platform the program runs on.
std::unique_ptr<HotKeys> MakeHotKeys(QWidget* window, HotKeys::Handler handler);

std::unique_ptr<HotKeys> MakeShortcutHotKeys(QWidget* window, HotKeys::Handler handler);
// Null unless the program runs on an X server (defined only in builds with X11).
std::unique_ptr<HotKeys> MakeX11HotKeys(HotKeys::Handler handler);
// Defined only in Windows builds.
std::unique_ptr<HotKeys> MakeWin32HotKeys(QWidget* window, HotKeys::Handler handler);

}  // namespace vok
