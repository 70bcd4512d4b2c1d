// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// vok8150-sim: the simulated instrument as a program (or several instruments on one line, each at
// its own address), on a pseudo-terminal, a serial device or TCP, until SIGINT or SIGTERM (on
// Windows: Ctrl+C, Ctrl+Break or the console closing).
#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#endif

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "sim_options.h"
#include "simulator.h"
#include "simulator_server.h"

namespace {

#ifdef _WIN32
HANDLE stopEvent = nullptr;

BOOL WINAPI StopOnConsoleEvent(DWORD) {
    SetEvent(stopEvent);
    return TRUE;  // main ends the program once the server has stopped
}
#endif

}  // namespace

int main(int argc, char** argv) {
    using namespace vok::sim;
    SimOptions options;
    std::string error;
    if (!ParseSimOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "vok8150-sim: %s\nTry vok8150-sim --help.\n", error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(SimUsage().c_str(), stdout);
        return 0;
    }

#ifdef _WIN32
    stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(StopOnConsoleEvent, TRUE);
#else
    // The signals are taken by sigwait below; the server's thread inherits the blocked set.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
#endif

    const std::vector<std::unique_ptr<Simulator>> instruments = MakeInstruments(options);

    ServeOptions serve;
    serve.device = options.device;
    serve.link = options.link;
    serve.listen = options.listen;
    serve.matchSpeed = options.matchSpeed;
    serve.baud = options.baud;
    serve.silenceMs = options.silenceMs;
    if (options.verbose) {
        serve.trace = [](std::string_view line) {
            std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
        };
    }
    SimulatorServer server(*instruments.front());
    for (std::size_t i = 1; i < instruments.size(); ++i) server.Attach(*instruments[i]);
    if (!server.Start(serve)) {
        std::fprintf(stderr, "vok8150-sim: %s\n", server.Error().c_str());
        return 1;
    }
    for (const auto& instrument : instruments) {
        std::printf("vok8150-sim: address %d, firmware 0x%08X, %u bit/s, serving %s\n", instrument->Address(),
                    static_cast<unsigned>(instrument->Version()), options.baud, server.Path().c_str());
    }
    if (!options.link.empty())
        std::printf("vok8150-sim: link %s -> %s\n", options.link.c_str(), server.Path().c_str());
    if (server.ParityRefused() && !options.device.empty()) {
        std::printf("vok8150-sim: %s refuses even parity; running without it\n", options.device.c_str());
    }
    std::fflush(stdout);

#ifdef _WIN32
    WaitForSingleObject(stopEvent, INFINITE);
#else
    int signal = 0;
    sigwait(&stopSignals, &signal);
#endif
    server.Stop();
    unsigned long long requests = 0, answers = 0;
    for (const auto& instrument : instruments) {
        const SimulatorStats stats = instrument->Stats();
        requests += stats.requests;
        answers += stats.answersSent;
    }
    std::printf("vok8150-sim: stopped after %llu requests, %llu answers\n", requests, answers);
    return 0;
}
