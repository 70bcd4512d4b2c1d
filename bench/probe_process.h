// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Running a probe program of the benchmarks in a process of its own, on Qt's offscreen platform.
#pragma once

#include <string>
#include <vector>

namespace vok::bench {

// The probe's standard output (standard error is dropped); throws naming what when it cannot be
// started or does not exit with status 0.
std::string RunOffscreenProbe(const std::string& probe, const std::vector<std::string>& arguments,
                              const std::string& what);

}  // namespace vok::bench
