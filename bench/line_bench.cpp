// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// A line of instruments against the wire: reading and saving N instruments on one line, one after
// another (InstrumentLine::Save), against N reads and saves of one instrument each (the batch
// runner, as one `--address` run does it), with N simulators on one pseudo-terminal pacing every
// byte both ways at 19200 bit/s. The two are measured interleaved, so that load on the machine hits
// both alike; the ratio shows what the line costs beyond its instruments.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/batch_runner.h"
#include "app/instrument_line.h"
#include "benches.h"
#include "simulator.h"
#include "simulator_server.h"

namespace vok::bench {
namespace {

namespace fs = std::filesystem;

Row Ratio(int n, const Summary& line, const Summary& single) {
    Row row =
        AtMostRow("read and save " + std::to_string(n) + " instrument" + (n == 1 ? "" : "s") + " on a line",
                  FormatMs(line.median), FormatMs(single.median) + " (" + std::to_string(n) + " x one)",
                  line.median / single.median, 1.02, "<= 1.02");
    row.note = std::to_string(line.count) + " runs, p99 " + FormatMs(line.p99);
    return row;
}

}  // namespace

std::vector<Row> LineBench(bool quick) {
    const std::vector<int> sizes = quick ? std::vector<int>{1, 4} : std::vector<int>{1, 4, 16};
    const int runs = quick ? 3 : 5;
    std::vector<Row> rows;
    const fs::path folder = fs::temp_directory_path() / ("vok8150-line-bench-" + std::to_string(::getpid()));
    for (const int n : sizes) {
        std::vector<std::unique_ptr<sim::Simulator>> instruments;
        sim::Faults faults;
        faults.pace = true;
        faults.paceRequests = true;
        for (int i = 0; i < n; ++i) {
            instruments.push_back(std::make_unique<sim::Simulator>(static_cast<uint8_t>(10 + i)));
            instruments.back()->SetFaults(faults);
        }
        sim::SimulatorServer server(*instruments.front());
        for (int i = 1; i < n; ++i) server.Attach(*instruments[static_cast<std::size_t>(i)]);
        if (!server.Start({})) throw std::runtime_error("simulator: " + server.Error());

        InstrumentLine line;
        line.port = server.Path();
        std::vector<std::size_t> all;
        for (int i = 0; i < n; ++i) {
            LineInstrument in;
            in.plan.address = static_cast<uint8_t>(10 + i);
            line.instruments.push_back(in);
            all.push_back(static_cast<std::size_t>(i));
        }
        std::vector<double> onLine, oneByOne;
        for (int r = 0; r <= runs; ++r) {  // the first of each warms the caches and is not counted
            auto start = std::chrono::steady_clock::now();
            if (line.Save(all, folder / "line") != exit_status::Ok)
                throw std::runtime_error("the line's save failed");
            const double lineMs = MillisecondsSince(start);
            start = std::chrono::steady_clock::now();
            for (int i = 0; i < n; ++i) {
                BatchLink link{server.Path(), static_cast<uint8_t>(10 + i), 3, false};
                const fs::path file = folder / ("one-" + std::to_string(i) + ".vokcfg.json");
                if (BatchRunner(link).Save(file).status != exit_status::Ok)
                    throw std::runtime_error("one instrument's save failed");
            }
            const double singleMs = MillisecondsSince(start);
            if (r == 0) continue;
            onLine.push_back(lineMs);
            oneByOne.push_back(singleMs);
        }
        server.Stop();
        rows.push_back(Ratio(n, Summarise(onLine), Summarise(oneByOne)));
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return rows;
}

}  // namespace vok::bench
