// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// CPU time spent so far, in milliseconds: by the calling thread alone (what the window's or the
// core's thread cost, the simulator's thread not counted), or by the whole process.
#pragma once

#include <sys/resource.h>
#include <sys/time.h>

namespace vok::test {

inline double CpuMsOf(int who) {
    rusage usage{};
    getrusage(who, &usage);
    auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

inline double ThreadCpuMs() { return CpuMsOf(RUSAGE_THREAD); }
inline double ProcessCpuMs() { return CpuMsOf(RUSAGE_SELF); }

}  // namespace vok::test
