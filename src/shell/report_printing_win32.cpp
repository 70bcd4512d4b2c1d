// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Printing the report with the Qt for Windows built here (scripts/build-qt-mingw.sh). That Qt has
// no Direct2D, so Qt Gui compiles no DirectWrite font engine; Qt Print Support's Windows print
// engine still names one member of it, on a branch for text of such an engine, which never runs
// when there is none. This stand-in lets the program link; with a Qt that has the engine it goes.
#include <windows.h>

extern "C" HFONT VokNoDirectWriteHfont(const void* engine) __asm__(
    "_ZNK29QWindowsFontEngineDirectWrite11createHFONTEv");

extern "C" HFONT VokNoDirectWriteHfont(const void*) { return nullptr; }
