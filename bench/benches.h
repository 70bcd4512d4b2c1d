// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The comparisons vok8150-bench runs; each returns its rows of the result table.
#pragma once

#include <string>
#include <vector>

#include "stats.h"

namespace vok::bench {

// ReadConfiguration, "Запись" and one measurement poll against the simulator pacing every byte
// at 19200 baud, over the wire time of the bytes they move.
std::vector<Row> WireBench(int repeats);

// One 2-register read on an unpaced pseudo-terminal: our master against libmodbus's RTU master.
std::vector<Row> RoundTripBench(int requests);

// CPU time of requests that get no answer, over their wall time.
std::vector<Row> IdleBench(int normalRuns, int shortRuns);

// The device scan: 255 addresses of one speed on a silent line, over 255 x (request wire time +
// the short total time-out), and the time to find an instrument at address 200, 9600 bit/s.
std::vector<Row> ScanBench(bool quick);

// Process start to main window shown, and resident memory then; probe is the start-up program.
std::vector<Row> StartupBench(const std::string& probe, int runs);

// The period of the measurement polls and link-test steps of the real window, on the line;
// probe is the timer program.
std::vector<Row> TimerBench(const std::string& probe, int polls, int steps);

// vok8150-config --save and --load --write as a script runs them, against the simulator pacing
// both directions at 19200 baud, over their wire time (and, for --save, the program's start-up).
std::vector<Row> BatchBench(const std::string& program, int runs);

// Opening a configuration file: the worst files of the 1 MiB allowed against a normal one, each
// read, parsed, checked and refused or accepted.
std::vector<Row> FileBench(int runs);

// The log pane: a line's cost with the pane full against nearly empty, and the resident memory
// after 57,600 traffic-log lines; probe is the window probe.
std::vector<Row> LogPaneBench(const std::string& probe, int rounds);

// The CPU of a measurement poll with the trend, statistics and CSV recording against without.
std::vector<Row> PollCpuBench(const std::string& probe, int rounds);

// The window during a connection attempt on a silent line, on an X server with a window manager:
// the window manager's ping and a key's repaint against idle, and Esc to the window idle; probe
// is the responsiveness program.
std::vector<Row> ResponsiveBench(const std::string& probe, int rounds);

// Reading and saving N instruments on one line, one after another, against N reads and saves of
// one instrument each, with the simulators pacing both directions at 19200 bit/s; one row per N
// (1, 4 and, unless quick, 16), and a measure-all round of N against N polls of one instrument.
std::vector<Row> LineBench(bool quick);
// The line panel reading and saving N instruments on a paced line, on an X server with a window
// manager: the window manager's ping during the runs and while it measures all, against idle; probe
// is the line panel probe.
std::vector<Row> LinePanelBench(const std::string& probe, int instruments, int pings, int runs);
// The commissioning report of one instrument (content, PDF, file) against saving its configuration
// file; probe is the report probe.
std::vector<Row> ReportBench(const std::string& probe, int runs);
// The operator's cancel during a block read at 2400 and 19200 bit/s: to the operation over, and to
// the next request on the wire once the cancelled block's answer has been waited out.
// probe is the cancel program (the real window); empty: the configurator in place only.
std::vector<Row> CancelBench(const std::string& probe, int rounds);

}  // namespace vok::bench
