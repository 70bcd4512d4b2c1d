// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// A desktop for the benchmarks that watch a real window answer: an Xvfb of the benchmark's own with a
// window manager (Openbox) on it, as a user's desktop has, and the reading of a probe's figures
// against the same window idle.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "probe_process.h"
#include "stats.h"

namespace vok::bench {

// Xvfb, and Openbox on it once it accepts clients.
class Desktop {
public:
    Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;
    ~Desktop();  // the window manager goes before its server
    // ":N", or empty when no Xvfb could be started.
    const std::string& display() const { return display_; }

private:
    bool ManagerReady() const;

    VirtualServer server_;
    std::string display_;
    pid_t manager_ = -1;
};

// The probe's standard output, run on the desktop's X server with arguments; throws naming what
// when it does not exit with status 0.
std::string RunDesktopProbe(const std::string& probe, const Desktop& desktop,
                            const std::vector<std::string>& arguments, const std::string& what);

// The numbers after a line's first words (the column-th of them), for every line that starts with them.
std::vector<double> ProbeValues(const std::string& out, const std::string& words, int column = 0);

// The longest of what the window took while busy against its longest idle, the aim a bound on the
// longest; the note gives both medians and counts, "during" naming the busy time ("the wait").
Row LongestAgainstIdle(const std::string& what, const Summary& busy, const Summary& idle, double aimMs,
                       const std::string& during);

}  // namespace vok::bench
