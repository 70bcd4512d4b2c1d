// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The timer probe of vok8150-bench: the real main window (offscreen) in front of the simulated
// instrument on a pseudo-terminal. It connects, starts measurement with "Пуск" and prints the
// time between the starts of successive polls as the line sees them ("poll <ms>", the simulator
// stamping each request as it arrives), then runs the link test and prints the time between its
// steps ("step <ms>"), and ends.
//
//   vok8150-timer-probe [POLLS [STEPS]] [--coarse]
//
// --coarse switches both timers back to Qt's default coarse kind, the yardstick.
#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

#include "application.h"
#include "main_window.h"
#include "params/instrument.h"
#include "simulator.h"
#include "simulator_server.h"
#include "support/inside.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Stamps {
    std::mutex mutex;
    std::vector<Clock::time_point> polls;  // requests for the measured value
    std::vector<Clock::time_point> steps;  // link-check requests

    std::size_t count(const std::vector<Clock::time_point>& v) {
        std::lock_guard lock(mutex);
        return v.size();
    }
};

void PrintIntervals(const char* what, const std::vector<Clock::time_point>& stamps) {
    for (std::size_t i = 1; i < stamps.size(); ++i) {
        std::printf("%s %.3f\n", what,
                    std::chrono::duration<double, std::milli>(stamps[i] - stamps[i - 1]).count());
    }
}

void Click(vok::TMs& window, const char* name) {
    auto* button = window.findChild<QAbstractButton*>(QLatin1String(name));
    if (button == nullptr) {
        std::fprintf(stderr, "no button %s\n", name);
        std::exit(1);
    }
    button->click();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    std::size_t polls = 30;
    std::size_t steps = 50;
    bool coarse = false;
    std::vector<char*> numbers;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--coarse") == 0)
            coarse = true;
        else
            numbers.push_back(argv[i]);
    }
    if (!numbers.empty()) polls = std::strtoul(numbers[0], nullptr, 10);
    if (numbers.size() > 1) steps = std::strtoul(numbers[1], nullptr, 10);

    Stamps stamps;
    vok::sim::Simulator simulator;
    vok::sim::SimulatorServer server(simulator);
    vok::sim::ServeOptions options;
    options.trace = [&stamps](std::string_view line) {
        const auto now = Clock::now();
        std::lock_guard lock(stamps.mutex);
        if (line.rfind("in  01 03 00 31", 0) == 0) stamps.polls.push_back(now);
        if (line.rfind("in  01 03 00 29", 0) == 0) stamps.steps.push_back(now);
    };
    if (!server.Start(options)) {
        std::fprintf(stderr, "simulator: %s\n", server.Error().c_str());
        return 1;
    }

    int appArgc = 1;
    vok::Application application(appArgc, argv);
    vok::TInstrument instrument;
    vok::TMs window(instrument, {{server.Path(), "демо-прибор"}});
    if (coarse) {
        for (const char* name : {"TimReadMGR", "TimerTestConnect"})
            window.findChild<QTimer*>(QLatin1String(name))->setTimerType(Qt::CoarseTimer);
    }
    window.show();

    Click(window, "ConnectCom");  // blocks until connected and read
    if (!vok::test::Inside(window.core()).session.shown.HasState(vok::stConfigRead)) {
        std::fprintf(stderr, "could not connect to the simulator\n");
        return 1;
    }
    Click(window, "Start");

    // Looks at the counts now and then; the link test follows the measurement.
    bool testing = false;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!testing && stamps.count(stamps.polls) > polls) {
            Click(window, "Stop");
            Click(window, "ConnectCom");  // released: the link test needs a free port
            Click(window, "TstCom");
            testing = true;
        } else if (testing && stamps.count(stamps.steps) > steps) {
            Click(window, "TstCom");
            QCoreApplication::quit();
        }
    });
    watch.start();
    application.exec();
    server.Stop();

    std::lock_guard lock(stamps.mutex);
    PrintIntervals("poll", stamps.polls);
    PrintIntervals("step", stamps.steps);
    std::fflush(stdout);
    return 0;
}
