// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The batch actions on a line of instruments: --line FILE, or --address with a list, runs the
// action on every instrument in turn on the one port (app/instrument_line.h). Each instrument
// has its lines: what the action found (differences, limited values) and its result on standard
// output, a failure on standard error, each with the instrument's tag first where it has one.
// The exit status is the highest of the instruments' statuses.
#pragma once

#include "command_line.h"

namespace vok {

int RunLineBatch(const CommandLine& line);

}  // namespace vok
