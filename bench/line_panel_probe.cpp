// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The line panel probe of vok8150-bench: the real line panel on the X server the benchmark starts
// (with its window manager), in front of N simulated instruments on one pseudo-terminal pacing
// every byte both ways at 19200 bit/s. A _NET_WM_PING every 100 ms is timed to the panel's answer,
// idle, then while the panel reads and saves every instrument (a few runs one after another), then
// while it measures all of them ("Измерять все", as many pings as idle):
//   ping idle <ms>              idle, one line per ping
//   ping run <ms>               during the runs, one line per ping answered
//   longest ping run <ms>       the longest wait, counting a ping still unanswered at the end
//   run <ms>                    each run's time
//   ping measure <ms>           while measuring, one line per ping answered
//   longest ping measure <ms>   as for the runs
//   rounds <n>                  the rounds of polls made meanwhile
//
//   vok8150-line-panel-probe [INSTRUMENTS [PINGS [RUNS]]]
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "application.h"
#include "line_panel.h"
#include "shown_window.h"
#include "simulator.h"
#include "simulator_server.h"
#include "stats.h"

// After every Qt use of the names Xlib takes for its macros (None, KeyPress, ...).
#include "support/wm_ping.h"

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 4;
    const int pings = argc > 2 ? std::atoi(argv[2]) : 20;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 2;
    vok::Application application(argc, argv);
    QTemporaryDir folder;
    if (count < 1 || !folder.isValid()) return 1;

    vok::sim::Faults paced;
    paced.pace = true;
    paced.paceRequests = true;
    std::vector<std::unique_ptr<vok::sim::Simulator>> instruments;
    for (int i = 0; i < count; ++i) {
        instruments.push_back(std::make_unique<vok::sim::Simulator>(static_cast<uint8_t>(3 + 2 * i)));
        instruments.back()->SetFaults(paced);
    }
    vok::sim::SimulatorServer server(*instruments.front());
    for (std::size_t i = 1; i < instruments.size(); ++i) server.Attach(*instruments[i]);
    if (!server.Start({})) {
        std::fprintf(stderr, "simulator: %s\n", server.Error().c_str());
        return 1;
    }

    vok::LinePanel panel(nullptr, nullptr);
    if (!vok::bench::ShowActive(panel)) {
        std::fprintf(stderr, "the panel was not shown and activated\n");
        return 1;
    }
    panel.findChild<QComboBox*>(QStringLiteral("LinePort"))
        ->setEditText(QString::fromStdString(server.Path()));
    for (int i = 0; i < count; ++i) {
        panel.findChild<QLineEdit*>(QStringLiteral("LineTag"))->setText(QStringLiteral("TE-%1").arg(101 + i));
        panel.findChild<QSpinBox*>(QStringLiteral("LineAddress"))->setValue(3 + 2 * i);
        panel.findChild<QComboBox*>(QStringLiteral("LineSpeed"))->setCurrentIndex(3);  // 19200 bit/s
        panel.findChild<QPushButton*>(QStringLiteral("LineAdd"))->click();
    }
    if (panel.Line().instruments.size() != static_cast<std::size_t>(count)) {
        std::fprintf(stderr, "the instruments were not added\n");
        return 1;
    }
    const unsigned long xwindow = panel.winId();

    {
        vok::test::WmPinger pinger(xwindow, std::chrono::milliseconds(100));
        vok::bench::RunEventsUntil(
            [&] { return pinger.Answered().size() >= static_cast<std::size_t>(pings); }, 30000);
        for (double ms : pinger.Answered()) std::printf("ping idle %.3f\n", ms);
    }

    {
        vok::test::WmPinger pinger(xwindow, std::chrono::milliseconds(100));
        vok::bench::RunEventsUntil([&] { return pinger.Connected(); }, 5000);
        for (int r = 0; r < runs; ++r) {
            const auto start = std::chrono::steady_clock::now();
            panel.ReadInto(QDir(folder.path()).filePath(QStringLiteral("run-%1").arg(r)));
            std::printf("run %.3f\n", vok::bench::MillisecondsSince(start));
            for (const vok::LineInstrument& in : panel.Line().instruments) {
                if (in.state != vok::InstrumentState::Done) {
                    std::fprintf(stderr, "an instrument was not read and saved: %s\n", in.result.c_str());
                    return 1;
                }
            }
        }
        std::printf("longest ping run %.3f\n", pinger.LongestWait());
        for (double ms : pinger.Answered()) std::printf("ping run %.3f\n", ms);
    }

    {
        panel.StartMeasuring(QString());
        if (!panel.Line().Measuring()) {
            std::fprintf(stderr, "measuring did not start\n");
            return 1;
        }
        vok::test::WmPinger pinger(xwindow, std::chrono::milliseconds(100));
        vok::bench::RunEventsUntil(
            [&] { return pinger.Answered().size() >= static_cast<std::size_t>(pings); }, 60000);
        std::printf("longest ping measure %.3f\n", pinger.LongestWait());
        for (double ms : pinger.Answered()) std::printf("ping measure %.3f\n", ms);
        panel.StopMeasuring();
        std::printf("rounds %llu\n", static_cast<unsigned long long>(panel.Line().Rounds()));
        if (panel.Line().FailedPolls() != 0) {
            std::fprintf(stderr, "a poll failed\n");
            return 1;
        }
    }
    server.Stop();
    return 0;
}
