// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Start-up and footprint: the time from exec to the main window's first frame on an X server of
// the benchmark's own (Xvfb), and the resident memory then, each next to
// a bare Qt window (a QMainWindow with a label and a status bar) started by the same probe, so that
// what the configurator adds stands apart from what Qt itself costs on this machine.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "benches.h"
#include "probe_process.h"

namespace vok::bench {
namespace {

struct Start {
    double ms = 0;       // exec to the probe's "shown", seen from outside
    double rssKb = 0;    // VmRSS the probe read then
    double shmemKb = 0;  // of it, shared memory: the window's pixels
};

// Runs the probe once: it prints "shown <VmRSS> <RssShmem>" (kB) when its first frame is out, then exits. An
// empty display runs it offscreen.
Start RunProbe(const std::string& probe, bool bare, const std::string& display) {
    std::vector<std::string> settings{"QT_ACCESSIBILITY=0"};
    settings.emplace_back(display.empty() ? "QT_QPA_PLATFORM=offscreen" : "QT_QPA_PLATFORM=xcb");
    settings.emplace_back(display.empty() ? "DISPLAY" : "DISPLAY=" + display);
    const ProbeRun run = RunProbeProcess(probe, {bare ? "--bare" : "--main-window"}, settings);
    Start result;
    result.ms = run.firstLineMs;
    if (run.firstLineMs < 0 ||
        std::sscanf(run.out.c_str(), "shown %lf %lf", &result.rssKb, &result.shmemKb) != 2 ||
        !run.succeeded) {
        throw std::runtime_error("the start-up probe did not report its window: " + run.out);
    }
    return result;
}

}  // namespace

std::vector<Row> StartupBench(const std::string& probe, int runs) {
    if (probe.empty()) throw std::runtime_error("built without the window (VOK_BUILD_GUI=OFF)");
    const VirtualServer server;
    const std::string display = server.display();
    std::vector<double> ours, bare, oursRss, bareRss, oursPrivate, barePrivate;
    RunProbe(probe, false, display);  // warm the page cache and the font cache for both
    RunProbe(probe, true, display);
    for (int i = 0; i < runs; ++i) {  // interleaved, so that load on the machine hits both alike
        const Start a = RunProbe(probe, false, display);
        const Start b = RunProbe(probe, true, display);
        ours.push_back(a.ms);
        bare.push_back(b.ms);
        oursRss.push_back(a.rssKb);
        bareRss.push_back(b.rssKb);
        oursPrivate.push_back(a.rssKb - a.shmemKb);
        barePrivate.push_back(b.rssKb - b.shmemKb);
    }
    const Summary t = Summarise(ours), tb = Summarise(bare), m = Summarise(oursRss), mb = Summarise(bareRss);
    std::vector<Row> rows(2);
    rows[0] = AtMostRow(
        display.empty() ? "start-up to first frame (offscreen, no Xvfb)" : "start-up to first frame (Xvfb)",
        FormatMs(t.median), FormatMs(tb.median) + " bare Qt window", t.median / tb.median, 1.3, "<= 1.3");
    char note[96];
    std::snprintf(note, sizeof note, "%zu runs each, interleaved; max %.1f ms (bare %.1f ms)", t.count, t.max,
                  tb.max);
    rows[0].note = note;
    char mem[32], memBare[48];
    std::snprintf(mem, sizeof mem, "%.1f MiB", m.median / 1024.0);
    std::snprintf(memBare, sizeof memBare, "%.1f MiB bare Qt window", mb.median / 1024.0);
    rows[1] =
        AtMostRow("resident memory after start (VmRSS)", mem, memBare, m.median / mb.median, 1.2, "<= 1.2");
    char memNote[128];
    std::snprintf(memNote, sizeof memNote,
                  "once the first frame is out; without the window's pixels (shmem) %.3f",
                  Summarise(oursPrivate).median / Summarise(barePrivate).median);
    rows[1].note = memNote;
    return rows;
}

}  // namespace vok::bench
