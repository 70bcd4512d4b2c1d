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
#include "app/session.h"
#include "benches.h"
#include "simulator.h"
#include "simulator_server.h"
#include "view/silent_view.h"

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

// A measure-all round of n instruments against n polls of one instrument by a session of its
// own, connected: what the round costs beyond its polls.
Row RoundRow(int n, InstrumentLine& line, const std::vector<std::size_t>& all, const std::string& port) {
    constexpr int Rounds = 30;
    if (!line.StartMeasuring(all)) throw std::runtime_error("measuring did not start");
    std::vector<double> rounds;
    for (int r = 0; r <= Rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        line.MeasureRound();
        if (r > 0) rounds.push_back(MillisecondsSince(start));
    }
    line.StopMeasuring();
    if (line.FailedPolls() != 0) throw std::runtime_error("a poll of the round failed");

    TInstrument instrument;
    SilentView view;
    Session one(instrument, view, view, nullptr);
    instrument.InitDefaults();
    one.refresh.ShowAll(true);
    one.portListing.ListPorts({{port, ""}});
    one.ChooseSpeed(3);
    one.ChooseAddress(10);
    if (!one.Connect()) throw std::runtime_error("one instrument did not connect");
    std::vector<double> polls;
    for (int r = 0; r <= Rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < n; ++i) {
            if (one.master.ReadRegisters(10, RegMeasured, 2, LogRequest | LogReply) != E_noer)
                throw std::runtime_error("a poll of one instrument failed");
        }
        if (r > 0) polls.push_back(MillisecondsSince(start));
    }
    one.connection.Disconnect();
    const Summary round = Summarise(rounds), single = Summarise(polls);
    Row row = AtMostRow("measure-all round of " + std::to_string(n) + " instruments", FormatMs(round.median),
                        FormatMs(single.median) + " (" + std::to_string(n) + " polls of one)",
                        round.median / single.median, 1.05, "<= 1.05");
    row.note = std::to_string(round.count) + " rounds, p99 " + FormatMs(round.p99);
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
        if (n > 1) rows.push_back(RoundRow(n, line, all, server.Path()));
        server.Stop();
        rows.push_back(Ratio(n, Summarise(onLine), Summarise(oneByOne)));
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return rows;
}

}  // namespace vok::bench
