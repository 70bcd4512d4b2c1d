// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The batch actions: runs of the program without the window, for scripts. They need no display:
// main() gives them a QCoreApplication, never a QApplication, and they use the core and Qt Core
// only; a --report draws its PDF with Qt Gui, on the offscreen platform where there is one.
//
// CommandLine::batch names the action (command_line.h); RunBatch finds its function in the table
// of batch.cpp, one function per action.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <memory>

#include "batch_failure.h"  // BatchFailure, for main() too
#include "command_line.h"

namespace vok {

// The application object of a batch run: a QGuiApplication when it draws a report (on the
// offscreen platform unless one is given, so that no display is needed), else a QCoreApplication.
std::unique_ptr<QCoreApplication> BatchApplication(int& argc, char** argv, const CommandLine& line);

// Runs the action line.batch names; the result is the program's exit status.
int RunBatch(const CommandLine& line);

}  // namespace vok
