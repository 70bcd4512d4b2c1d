// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The batch action "measure": --measure SECONDS --csv FILE on the one --port (app/measure_run.h).
#pragma once

#include "command_line.h"

namespace vok {

// 0 when every poll answered; 75 when some failed; 69 without an instrument; 76 for a refused
// firmware; 74 when the configuration read or the line broke off; 73 when the CSV file cannot be
// written.
int RunMeasureAction(const CommandLine& line);

}  // namespace vok
