// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// What every batch action shares (batch.h runs them): its text on the console and its failure
// line on standard error. The
// exit statuses are the core's (app/batch_runner.h).
#pragma once

#include <QString>
#include <cstdio>
#include <string>

#include "transfer/outcome.h"

namespace vok {

// The program's text on stdout or stderr, flushed: on Windows as Unicode to a console and as UTF-8
// to a file or a pipe (console_win32.h); elsewhere in the locale's encoding.
void PrintText(std::FILE* stream, const QString& text);

// A batch failure: one Russian line on standard error, "vok8150-config: <text>"; returns status.
int BatchFailure(int status, const QString& text);
// The same with the outcome's command-line sentence; where as WhereText gives it.
int BatchFailure(int status, const Outcome& outcome, const std::string& where = {});

}  // namespace vok
