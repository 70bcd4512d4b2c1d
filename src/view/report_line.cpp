// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "view/report_line.h"

namespace vok {

void ReportLine(Controls& controls, std::string_view text) {
    controls.setStatus(4, text);
    // Drawn now: the caller's next exchange may block the window for seconds.
    controls.repaintStatus();
    controls.appendLog(text);
}

}  // namespace vok
