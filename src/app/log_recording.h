// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The service mode's copy of the log pane in a file: every line the pane receives while the
// recording runs (traffic log, report lines, dumps) is written at once behind a time stamp with
// milliseconds, so nothing is lost when old lines leave the pane. The latching button
// RecordTraffic is down while it runs; closing the service mode ends it.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "store/line_file.h"
#include "view/controls.h"

namespace vok {

class LogRecording {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    explicit LogRecording(Controls& controls, Clock clock = {});

    // path UTF-8. A file that cannot be created is reported in a message box; false then.
    bool Start(const std::string& path);
    void Stop();
    bool Running() const { return file_.IsOpen(); }

    // One line of the pane; nothing while no recording runs.
    void LineAppended(std::string_view line);

private:
    Controls& controls_;
    Clock clock_;
    LineFile file_;
    std::string stamped_;
};

}  // namespace vok
