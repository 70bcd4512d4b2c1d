// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Running a probe program of the benchmarks in a process of its own, offscreen or on an X server of
// the benchmark's own (Xvfb).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vok::bench {

// A probe run to its end.
struct ProbeRun {
    std::string out;          // its standard output (standard error is dropped)
    bool succeeded = false;   // it exited with status 0
    double firstLineMs = -1;  // from its start to the first line of its output; -1: none came
};

// Runs probe with arguments in this process's environment, but for settings: "NAME=value" is set
// in place of this process's own NAME, a bare "NAME" is left out. Throws when it cannot be started.
ProbeRun RunProbeProcess(const std::string& probe, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& settings);

// The probe's standard output, run on Qt's offscreen platform; throws naming what when it cannot be
// started or does not exit with status 0.
std::string RunOffscreenProbe(const std::string& probe, const std::vector<std::string>& arguments,
                              const std::string& what);

// An Xvfb of the benchmark's own, so that a window really is mapped and painted by a server;
// -displayfd makes it pick a free display and say which once it is ready.
class VirtualServer {
public:
    VirtualServer();
    VirtualServer(const VirtualServer&) = delete;
    VirtualServer& operator=(const VirtualServer&) = delete;
    ~VirtualServer();
    // ":N", or empty when no Xvfb could be started.
    std::string display() const { return number_.empty() ? std::string() : ":" + number_; }

private:
    pid_t pid_ = -1;
    std::string number_;
};

}  // namespace vok::bench
