// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The report line and the line buffer every report and log line is formatted in. The connection,
// the link test and the configuration transfer all report through ReportLine.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "view/controls.h"

namespace vok {

// One report or log line formatted as printf does; like the line buffer it holds up to 1023 bytes.
// Only integer and string conversions are used with it: those never depend on the locale.
template <class... Args>
std::string FormatLine(const char* format, Args... args) {
    char line[1024];
    int length = std::snprintf(line, sizeof line, format, args...);
    return length < 0 ? std::string() : std::string(line);
}

// Shows the text in status panel 4 at once and appends it to the log pane.
void ReportLine(Controls& controls, std::string_view text);

}  // namespace vok
