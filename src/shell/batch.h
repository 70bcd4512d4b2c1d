// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The batch actions: runs of the program without the window, for scripts. They need no display:
// main() gives them a QCoreApplication, never a QApplication, and they use the core and Qt Core
// only.
//
// CommandLine::batch names the action (command_line.h); RunBatch finds its function in the table
// of batch.cpp, one function per action.
#pragma once

#include <QString>
#include <cstdio>

#include "command_line.h"

namespace vok {

// Runs the action line.batch names; the result is the program's exit status.
int RunBatch(const CommandLine& line);

// A batch failure: one Russian line on standard error, "vok8150-config: <text>"; returns status.
int BatchFailure(int status, const QString& text);

// The program's text on stdout or stderr, flushed: on Windows as Unicode to a console and as UTF-8
// to a file or a pipe (console_win32.h); elsewhere in the locale's encoding.
void PrintText(std::FILE* stream, const QString& text);

}  // namespace vok
