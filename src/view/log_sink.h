// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Where traffic-log lines, dumps and report lines go: the window's log pane, or a test's list.
#pragma once

#include <string_view>

namespace vok {

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void appendLine(std::string_view line) = 0;
    virtual void clear() = 0;
};

}  // namespace vok
