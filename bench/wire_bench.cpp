// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Against the wire: the configuration read, "Запись" and one measurement poll, with the simulator
// pacing every byte of its answers at 19200 baud and no turnaround, timed over the wire time of
// the bytes each moves and the frame silence of 3.5 characters that ends each answer (a reply is
// over only once the line has been silent that long, and the next request waits for it). Two rows per
// operation: with only the answers paced (requests reach the simulator at once, as the pseudo-terminal
// delivers them) and with the requests paced too, which is the real line; a receive that waits for a time-out
// it does not need shows in both.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/configurator.h"
#include "benches.h"
#include "paced_writes.h"
#include "simulator.h"
#include "simulator_server.h"
#include "support/fake_controls.h"
#include "support/inside.h"

using vok::test::Inside;

namespace vok::bench {
namespace {

constexpr uint32_t Baud = 19200;
constexpr int SpeedIndex19200 = 3;

// Bytes on the wire, both directions: 8 reads of 8 + 133; two range writes and the commit with
// their 8-byte answers; one 2-register read and its 9-byte answer.
constexpr std::size_t ReadBytes = 8 * (8 + 133);
constexpr std::size_t WriteBytes = 73 + 117 + 8 + 3 * 8;
constexpr std::size_t PollBytes = 8 + 9;
// Exchanges, one frame silence each.
constexpr int ReadExchanges = 8;
constexpr int WriteExchanges = 3;
constexpr int PollExchanges = 1;

// The floor of one exchange on this line without any of our code: the same paced request
// written to a raw descriptor and the answer taken with a bare poll()/read() loop.
double RawExchangeMs(const std::string& path, const std::vector<uint8_t>& request, std::size_t answer,
                     bool pacedRequests) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    termios raw{};
    tcgetattr(fd, &raw);
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
    tcflush(fd, TCIOFLUSH);
    const auto start = std::chrono::steady_clock::now();
    if (pacedRequests) {
        const auto wire = std::chrono::nanoseconds(sim::WireTimeNs(request.size(), Baud));
        timespec until{};
        clock_gettime(CLOCK_MONOTONIC, &until);
        const int64_t ns = int64_t{until.tv_nsec} + wire.count();
        until.tv_sec += static_cast<time_t>(ns / 1'000'000'000);
        until.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
        }
    }
    if (::write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
        ::close(fd);
        throw std::runtime_error("raw write failed");
    }
    std::vector<uint8_t> in(answer);
    std::size_t got = 0;
    while (got < answer) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) != 1) break;
        const ssize_t n = ::read(fd, in.data() + got, answer - got);
        if (n > 0) got += static_cast<std::size_t>(n);
    }
    const double ms = MillisecondsSince(start);
    ::close(fd);
    if (got != answer) throw std::runtime_error("raw exchange got no answer");
    return ms;
}

struct Timings {
    std::vector<double> read, write, poll, rawPoll;
    int readFailed = 0, writeFailed = 0, pollFailed = 0;
    std::string failure;  // the report line of the last failure
};

Timings Measure(bool pacedRequests, int repeats) {
    sim::Simulator simulator;
    sim::Faults faults;
    faults.pace = true;
    simulator.SetFaults(faults);
    sim::SimulatorServer server(simulator);
    sim::ServeOptions options;
    options.baud = Baud;
    if (std::getenv("VOK_BENCH_TRACE") != nullptr)
        options.trace = [](std::string_view line) {
            std::fprintf(stderr, "sim %.*s\n", int(line.size()), line.data());
        };
    if (!server.Start(options)) throw std::runtime_error("simulator: " + server.Error());

    TInstrument instrument;
    test::FakeControls controls;
    std::unique_ptr<SerialDevice> device = MakePlatformSerialDevice();
    if (pacedRequests) device = std::make_unique<PacedWrites>(std::move(device), Baud);
    Configurator app(instrument, controls, controls, std::move(device));
    app.Start({{server.Path(), "sim"}});
    controls.setIndex("DevSpd", SpeedIndex19200);
    app.ToggleConnection();  // version and a first read, untimed
    if (!Inside(app).session.shown.HasState(stConnected) || !Inside(app).session.shown.HasState(stConfigRead))
        throw std::runtime_error("could not connect to the simulator");

    Timings t;
    for (int i = 0; i < repeats; ++i) {
        // A failed exchange is timed all the same and counted: its row then says so.
        auto start = std::chrono::steady_clock::now();
        if (!Inside(app).transfer.ReadConfiguration()) {
            ++t.readFailed;
            t.failure = controls.status(4);
        }
        t.read.push_back(MillisecondsSince(start));
        start = std::chrono::steady_clock::now();
        if (!Inside(app).transfer.WriteConfiguration(SourceEdited)) {
            ++t.writeFailed;
            t.failure = controls.status(4);
        }
        t.write.push_back(MillisecondsSince(start));
        for (int k = 0; k < 5; ++k) {
            if (!Inside(app).session.shown.HasState(stConnected))
                app.ToggleConnection();  // a failed poll disconnects
            start = std::chrono::steady_clock::now();
            if (!Inside(app).measurement.PollMeasurement(true)) {
                ++t.pollFailed;
                t.failure = "measurement poll";
            }
            t.poll.push_back(MillisecondsSince(start));
        }
        // The same exchange without our code, while the port is let go.
        Inside(app).connection.Disconnect();
        const std::vector<uint8_t> request = sim::WithCrc({1, 3, 0, 0x31, 0, 2});
        for (int k = 0; k < 5; ++k)
            t.rawPoll.push_back(RawExchangeMs(server.Path(), request, 9, pacedRequests));
        app.ToggleConnection();
    }
    Inside(app).connection.Disconnect();
    return t;
}

// The silence the master leaves on the line before each request, as the instrument's end sees
// it: from just before the last byte of an answer is written to when the next request is in.
// The pseudo-terminal delivers at once, so this is the master's own wait plus the scheduling.
std::vector<double> FrameSilences(int speedIndex, int exchanges) {
    int master = -1, slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    using Clock = std::chrono::steady_clock;
    std::vector<Clock::time_point> lastByte, requestIn;
    std::thread peer([&] {
        const std::vector<uint8_t> answer = sim::WithCrc({0x01, 0x03, 0x04, 0x00, 0x00, 0x12, 0x34});
        for (int i = 0; i < exchanges; ++i) {
            std::size_t got = 0;
            uint8_t request[8];
            while (got < sizeof request) {
                pollfd p{master, POLLIN, 0};
                if (::poll(&p, 1, 5000) != 1) return;
                const ssize_t n = ::read(master, request + got, sizeof request - got);
                if (n <= 0) return;
                got += static_cast<std::size_t>(n);
            }
            requestIn.push_back(Clock::now());
            lastByte.push_back(Clock::now());
            if (::write(master, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size())) return;
        }
    });
    {
        test::FakeControls log;
        bool trafficLog = false;
        ComPort port(MakePlatformSerialDevice(), [] {});
        std::array<std::string, 256> table{};
        table[0] = name;
        port.SetPortTable(table);
        ModbusMaster modbus(port, log, trafficLog);
        if (port.PrepareCom(SpeedOfIndex(speedIndex))) {
            for (int i = 0; i < exchanges; ++i) modbus.ReadRegisters(1, RegMeasured, 2, 0);
        }
    }
    peer.join();
    ::close(master);
    ::close(slave);
    std::vector<double> gaps;
    for (std::size_t i = 1; i < requestIn.size(); ++i)
        gaps.push_back(std::chrono::duration<double, std::milli>(requestIn[i] - lastByte[i - 1]).count());
    if (gaps.empty()) throw std::runtime_error("the frame-silence peer got no requests");
    return gaps;
}

Row SilenceRow(int speedIndex, int exchanges) {
    const uint32_t baud = SpeedTable[static_cast<std::size_t>(speedIndex)];
    const double gapMs = std::chrono::duration<double, std::milli>(FrameGap(baud)).count();
    const Summary s = Summarise(FrameSilences(speedIndex, exchanges));
    Row row;
    row.comparison = "frame silence before a request, " + std::to_string(baud) + " bit/s";
    row.measured = FormatMs(s.median);
    row.reference = FormatMs(gapMs) + (baud > 19200 ? " (fixed above 19200 bit/s)" : " (3.5 characters)");
    row.ratio = s.median / gapMs;
    row.target = "none below";
    row.met = s.min >= gapMs;
    char note[96];
    std::snprintf(note, sizeof note, "%zu gaps, %.3f .. %.3f ms, at the instrument's end", s.count, s.min,
                  s.max);
    row.note = note;
    return row;
}

Row WireRow(const char* what, const std::vector<double>& samples, int failed, const std::string& failure,
            std::size_t bytes, int exchanges, bool pacedRequests) {
    const double silenceMs = exchanges * std::chrono::duration<double, std::milli>(FrameGap(Baud)).count();
    const double wireMs = static_cast<double>(sim::WireTimeNs(bytes, Baud)) / 1e6 + silenceMs;
    const Summary s = Summarise(samples);
    Row row;
    row.comparison = std::string(what) + (pacedRequests ? ", both directions paced" : ", answers paced");
    row.measured = FormatMs(s.median);
    char reference[96];
    std::snprintf(reference, sizeof reference, "%s wire (%zu B + %d silences)", FormatMs(wireMs).c_str(),
                  bytes, exchanges);
    row.reference = reference;
    row.ratio = s.median / wireMs;
    // Only the real line, both directions on the wire, is held to the target; with the requests
    // delivered at once the ratio only shows how much the answers alone take.
    if (pacedRequests) {
        row.target = "<= 1.03";
        row.met = row.ratio <= 1.03;
    }
    char note[96];
    std::snprintf(note, sizeof note, "%zu runs, p99 %s, %+.2f ms against the wire", s.count,
                  FormatMs(s.p99).c_str(), s.median - wireMs);
    row.note = note;
    if (failed != 0) {
        row.met = false;
        if (row.target.empty()) row.target = "all answered";
        row.note =
            std::to_string(failed) + " of " + std::to_string(s.count) + " FAILED (" + failure + "); " + note;
    }
    return row;
}

}  // namespace

std::vector<Row> WireBench(int repeats) {
    std::vector<Row> rows;
    for (bool paced : {false, true}) {
        const Timings t = Measure(paced, repeats);
        rows.push_back(
            WireRow("ReadConfiguration", t.read, t.readFailed, t.failure, ReadBytes, ReadExchanges, paced));
        rows.push_back(
            WireRow("\"Запись\"", t.write, t.writeFailed, t.failure, WriteBytes, WriteExchanges, paced));
        rows.push_back(
            WireRow("measurement poll", t.poll, t.pollFailed, t.failure, PollBytes, PollExchanges, paced));
        // What of the poll's remainder is ours: the same exchange through a bare descriptor.
        const Summary ours = Summarise(t.poll), raw = Summarise(t.rawPoll);
        Row floor;
        floor.comparison = std::string("measurement poll vs bare poll()/read()") +
                           (paced ? ", both directions paced" : ", answers paced");
        floor.measured = FormatMs(ours.median);
        floor.reference = FormatMs(raw.median) + " bare";
        floor.ratio = ours.median / raw.median;
        char note[96];
        std::snprintf(note, sizeof note, "%zu runs; %+.3f ms ours over the bare exchange (%.3f ms silence)",
                      raw.count, ours.median - raw.median,
                      std::chrono::duration<double, std::milli>(FrameGap(Baud)).count());
        floor.note = note;
        rows.push_back(floor);
    }
    for (const int speedIndex : {0, 6}) rows.push_back(SilenceRow(speedIndex, 4 * repeats + 1));
    return rows;
}

}  // namespace vok::bench
