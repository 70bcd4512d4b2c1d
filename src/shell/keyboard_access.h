// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The main window without a mouse: F10 opens the first menu of the menu bar (the arrows go on
// from there, as after Alt with a menu's underlined letter), and when the window is first shown
// the keyboard focus is on the first control of the page it opens on.
#pragma once

class QMainWindow;

namespace vok {

// Once, after the window's menus are all made.
void SetUpKeyboardAccess(QMainWindow* window);

}  // namespace vok
