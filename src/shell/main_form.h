// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The widgets of the main window, each with the object name the core reaches it by.
//
// From top to bottom: the range header line, the page control PageControl1 with the command
// group WorkMode beside it, the log area Panel3, the status bar StatusProg with its four
// fixed-width panels, and the menu "Помощь". The groups RngIn, RngUE and RngOut sit in a plain
// container without a layout, so that RngOut can be moved by its left edge.
#pragma once

#include <QStringList>

class QMainWindow;

namespace vok {

// Widths of the status bar panels StatusPanel1..StatusPanel4 for a font whose digits are six
// pixels wide; a larger font widens all four alike, so that the widest text of every panel fits.
inline constexpr int StatusPanelWidths[4] = {70, 150, 100, 200};

// The buttons of the calibration panel DebugClb that send a command, and BitBtn4, which shares
// their handler.
extern const QStringList CalibrationButtons;

// Builds every control of the window into window (a fresh QMainWindow) and sizes it to them.
void BuildMainForm(QMainWindow* window);

// The form asks at first for its own size, every page whole and the log pane 160 pixels high at
// least. Once the window has taken that size, this lets it be made smaller, down to what a small
// screen leaves: the pages then scroll and the log pane gives way to the pages' splitter.
void AllowSmallScreens(QMainWindow* window);

}  // namespace vok
