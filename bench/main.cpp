// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// vok8150-bench: runs every comparison side by side and prints one table of medians and ratios.
// Not a pass/fail test: a missed target is shown as MISSED and the exit status stays 0. A
// comparison that could not run at all is shown as such, and the exit status is 1.
//
//   vok8150-bench [--quick] [--only
//   wire|roundtrip|idle|startup|timers|scan|batch|files|logpane|pollcpu|responsive|cancel]... [--probe PATH]
#include <sys/prctl.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "benches.h"

#ifndef VOK_STARTUP_PROBE
#define VOK_STARTUP_PROBE ""
#endif
#ifndef VOK_TIMER_PROBE
#define VOK_TIMER_PROBE ""
#endif
#ifndef VOK_CONFIG_PROGRAM
#define VOK_CONFIG_PROGRAM ""
#endif
#ifndef VOK_WINDOW_PROBE
#define VOK_WINDOW_PROBE ""
#endif
#ifndef VOK_CANCEL_PROBE
#define VOK_CANCEL_PROBE ""
#endif
#ifndef VOK_RESPONSIVE_PROBE
#define VOK_RESPONSIVE_PROBE ""
#endif
#ifndef VOK_LINE_PANEL_PROBE
#define VOK_LINE_PANEL_PROBE ""
#endif
#ifndef VOK_REPORT_PROBE
#define VOK_REPORT_PROBE ""
#endif

int main(int argc, char** argv) {
    using namespace vok::bench;
    // The simulator paces bytes with absolute sleeps; the default 50 us timer slack of a thread
    // would add up to that to every byte and every request's wire time. Threads inherit it.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    bool quick = false;
    std::set<std::string> only;
    std::string probe = VOK_STARTUP_PROBE;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0)
            quick = true;
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only.insert(argv[++i]);
        else if (std::strcmp(argv[i], "--probe") == 0 && i + 1 < argc)
            probe = argv[++i];
        else {
            std::fprintf(
                stderr,
                "usage: %s [--quick] [--only "
                "wire|roundtrip|idle|startup|timers|scan|batch|files|logpane|pollcpu|responsive|cancel]... "
                "[--probe PATH]\n",
                argv[0]);
            return 2;
        }
    }

    struct Section {
        const char* name;
        std::function<std::vector<Row>()> run;
    };
    const std::vector<Section> sections{
        {"wire", [&] { return WireBench(quick ? 3 : 9); }},
        {"roundtrip", [&] { return RoundTripBench(quick ? 200 : 1000); }},
        {"idle", [&] { return IdleBench(quick ? 1 : 2, quick ? 10 : 40); }},
        {"startup", [&] { return StartupBench(probe, quick ? 9 : 15); }},
        {"timers", [&] { return TimerBench(VOK_TIMER_PROBE, quick ? 10 : 40, quick ? 20 : 100); }},
        {"scan", [&] { return ScanBench(quick); }},
        {"batch", [&] { return BatchBench(VOK_CONFIG_PROGRAM, quick ? 3 : 9); }},
        {"files", [&] { return FileBench(quick ? 5 : 15); }},
        {"logpane", [&] { return LogPaneBench(VOK_WINDOW_PROBE, quick ? 5 : 15); }},
        {"pollcpu", [&] { return PollCpuBench(VOK_WINDOW_PROBE, quick ? 7 : 21); }},
        {"responsive", [&] { return ResponsiveBench(VOK_RESPONSIVE_PROBE, quick ? 20 : 50); }},
        {"line", [&] { return LineBench(quick); }},
        {"linepanel",
         [&] {
             return LinePanelBench(VOK_LINE_PANEL_PROBE, quick ? 4 : 16, quick ? 20 : 50, quick ? 2 : 3);
         }},
        {"report", [&] { return ReportBench(VOK_REPORT_PROBE, quick ? 5 : 20); }},
        {"cancel", [&] { return CancelBench(VOK_CANCEL_PROBE, quick ? 6 : 20); }},
    };

    std::vector<Row> rows;
    bool allRan = true;
    for (const Section& s : sections) {
        if (!only.empty() && only.count(s.name) == 0) continue;
        std::fprintf(stderr, "running %s ...\n", s.name);
        try {
            for (Row& r : s.run()) rows.push_back(std::move(r));
        } catch (const std::exception& e) {
            Row failed;
            failed.comparison = s.name;
            failed.note = std::string("could not run: ") + e.what();
            rows.push_back(failed);
            allRan = false;
        }
    }
    PrintTable(rows);
    return allRan ? 0 : 1;
}
