// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The batch command line against the wire: the program vok8150-config itself, started as a
// script starts it, with the simulator pacing every byte both ways at 19200 bit/s (its answers,
// and its taking of each request). The wire time of an exchange is its bytes and the frame
// silence before it. --save is compared with the wire time of its connection and read plus the
// program's own start-up (vok8150-config --version, spawn to exit); --load --write with the wire
// time of its write and read-back alone, so its start-up and version read count against it (a
// second row shows it without the start-up).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "benches.h"
#include "link/com_port.h"
#include "simulator.h"
#include "simulator_server.h"

extern char** environ;

namespace vok::bench {
namespace {

constexpr uint32_t Baud = 19200;

// Bytes on the wire, both directions: the version read, the eight block reads, and the two range
// writes and the commit with their answers.
constexpr std::size_t VersionBytes = 8 + 9;
constexpr std::size_t ReadBytes = 8 * (8 + 133);
constexpr std::size_t WriteBytes = 73 + 117 + 8 + 3 * 8;
constexpr int VersionExchanges = 1;
constexpr int ReadExchanges = 8;
constexpr int WriteExchanges = 3;

double WireMs(std::size_t bytes, int exchanges) {
    const double silenceMs = exchanges * std::chrono::duration<double, std::milli>(FrameGap(Baud)).count();
    return static_cast<double>(sim::WireTimeNs(bytes, Baud)) / 1e6 + silenceMs;
}

// Runs the program to its end; the wall time in ms. Its status must be 0.
double Run(const std::string& program, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + program);
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms = MillisecondsSince(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string line;
        for (const std::string& a : arguments) line += a + " ";
        throw std::runtime_error(line + "ended with status " + std::to_string(WEXITSTATUS(status)));
    }
    return ms;
}

Row Ratio(const char* what, const Summary& measured, double referenceMs, const std::string& reference,
          double target) {
    Row row;
    row.comparison = what;
    row.measured = FormatMs(measured.median);
    row.reference = FormatMs(referenceMs) + " " + reference;
    row.ratio = measured.median / referenceMs;
    char text[16];
    std::snprintf(text, sizeof text, "<= %.2f", target);
    row.target = text;
    row.met = row.ratio <= target;
    char note[96];
    std::snprintf(note, sizeof note, "%zu runs, p99 %s, %+.1f ms over the reference", measured.count,
                  FormatMs(measured.p99).c_str(), measured.median - referenceMs);
    row.note = note;
    return row;
}

}  // namespace

std::vector<Row> BatchBench(const std::string& program, int runs) {
    if (program.empty()) throw std::runtime_error("built without the window (VOK_BUILD_GUI=OFF)");
    sim::Simulator simulator;
    sim::Faults faults;
    faults.pace = true;
    faults.paceRequests = true;
    simulator.SetFaults(faults);
    sim::SimulatorServer server(simulator);
    sim::ServeOptions options;
    options.baud = Baud;
    if (!server.Start(options)) throw std::runtime_error("simulator: " + server.Error());

    char folder[] = "/tmp/vok8150-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) throw std::runtime_error("no temporary folder");
    const std::string file = std::string(folder) + "/instrument.vokcfg.json";
    const std::vector<std::string> link{"--port", server.Path(), "--speed", std::to_string(Baud)};
    auto with = [&link](std::vector<std::string> more) {
        more.insert(more.begin(), link.begin(), link.end());
        return more;
    };

    Run(program, {"--version"});  // the page cache warm for all three
    Run(program, with({"--save", file}));
    std::vector<double> startup, save, write;
    for (int i = 0; i < runs; ++i) {  // interleaved, so that load on the machine hits all alike
        startup.push_back(Run(program, {"--version"}));
        save.push_back(Run(program, with({"--save", file})));
        write.push_back(Run(program, with({"--load", file, "--write"})));
    }
    server.Stop();
    std::remove(file.c_str());
    rmdir(folder);

    const Summary started = Summarise(startup);
    const double readWire = WireMs(VersionBytes + ReadBytes, VersionExchanges + ReadExchanges);
    const double writeWire = WireMs(WriteBytes + ReadBytes, WriteExchanges + ReadExchanges);
    std::vector<Row> rows;
    rows.push_back(Ratio("--save, both directions paced", Summarise(save), readWire + started.median,
                         "wire + " + FormatMs(started.median) + " start-up", 1.10));
    rows.push_back(Ratio("--load --write, both directions paced", Summarise(write), writeWire,
                         "wire of write + read-back", 1.05));
    std::vector<double> working;
    for (std::size_t i = 0; i < write.size(); ++i) working.push_back(write[i] - startup[i]);
    Row alone = Ratio("--load --write less the start-up beside it", Summarise(working), writeWire,
                      "wire of write + read-back", 1.05);
    alone.target.clear();  // shown, not held to the target: the version read is still in it
    alone.met = false;
    rows.push_back(alone);
    Row start;
    start.comparison = "start-up of vok8150-config (--version, spawn to exit)";
    start.measured = FormatMs(started.median);
    start.note = std::to_string(started.count) + " runs, p99 " + FormatMs(started.p99);
    rows.push_back(start);
    return rows;
}

}  // namespace vok::bench
