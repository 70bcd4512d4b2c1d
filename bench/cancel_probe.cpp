// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The cancel probe of vok8150-bench: the real main window, offscreen, reading the configuration
// of the simulated instrument, which paces every byte at the line speed with a 60 ms turnaround.
// Esc comes from a thread of its own, through the window's queue as a key does, once the line's
// thread waits for a block's answer; then "Чтение" is clicked again at once. Per round:
//
//   cancel <baud> <ms to the window idle> <ms to the next request on the wire>
//
//   vok8150-cancel-probe ROUNDS
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "app/recording_device.h"
#include "application.h"
#include "link/tcp_device.h"
#include "main_window.h"
#include "params/instrument.h"
#include "simulator.h"
#include "simulator_server.h"
#include "support/inside.h"
#include "support/thread_waits.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

int Measure(int speedIndex, int rounds) {
    const uint32_t baud = vok::SpeedTable[static_cast<std::size_t>(speedIndex)];
    vok::sim::Simulator simulator(1, vok::sim::DefaultVersion, static_cast<uint8_t>(speedIndex));
    vok::sim::SimulatorServer server(simulator);
    vok::sim::ServeOptions options;
    options.baud = baud;
    if (!server.Start(options)) {
        std::fprintf(stderr, "simulator: %s\n", server.Error().c_str());
        return 1;
    }
    auto record = std::make_shared<vok::test::RecordingDevice::Record>();
    std::atomic<pid_t> lineThread{0};
    std::atomic<std::size_t> armAt{SIZE_MAX};
    std::atomic<bool> armed{false};
    std::atomic<bool> waitingForNext{false};
    std::atomic<Clock::rep> sentAt{0};
    record->beforeWrite = [&](std::size_t index, const std::vector<uint8_t>&) {
        lineThread = vok::test::ThreadId();
        if (index == armAt) armed = true;
        if (waitingForNext.exchange(false)) sentAt = Clock::now().time_since_epoch().count();
    };
    vok::TInstrument instrument;
    vok::TMs window(instrument, {{server.Path(), "линия"}},
                    std::make_unique<vok::test::RecordingDevice>(
                        vok::MakeLineDevice(vok::MakePlatformSerialDevice()), record));
    window.show();
    Settle();
    vok::Configurator& core = window.core();
    core.ChooseSpeed(speedIndex);
    core.ToggleConnection();
    if (!vok::test::Inside(core).session.shown.HasState(vok::stConfigRead)) {
        std::fprintf(stderr, "not connected to the simulator\n");
        return 1;
    }
    vok::sim::Faults faults;
    faults.pace = true;
    faults.turnaroundMs = 60;
    simulator.SetFaults(faults);
    auto* read = window.findChild<QAbstractButton*>(QStringLiteral("Read"));
    for (int round = 0; round < rounds; ++round) {
        armed = false;
        armAt = record->frames.size() + 2 + static_cast<std::size_t>(round % 2);
        Clock::time_point escaped{};
        std::thread escape([&] {
            const auto giveUp = Clock::now() + std::chrono::seconds(30);
            while (Clock::now() < giveUp && !(armed && vok::test::WaitsInPoll(lineThread)))
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            std::this_thread::sleep_for(std::chrono::milliseconds(15 * (round % 5)));
            escaped = Clock::now();
            QWidget* to = &window;
            QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            QCoreApplication::postEvent(to,
                                        new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
        });
        read->click();  // returns when the operation is over
        const Clock::time_point idle = Clock::now();
        escape.join();
        Settle();
        waitingForNext = true;
        read->click();
        const Clock::time_point next{Clock::duration(sentAt.load())};
        if (!vok::test::Inside(core).session.shown.HasState(vok::stConfigRead)) {
            std::fprintf(stderr, "the read after a cancel failed\n");
            return 1;
        }
        std::printf("cancel %u %.3f %.3f\n", baud, Ms(idle - escaped), Ms(next - escaped));
        std::fflush(stdout);
    }
    record->beforeWrite = {};
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
    vok::Application application(argc, argv);
    for (const int speedIndex : {0, 3}) {
        if (const int status = Measure(speedIndex, rounds); status != 0) return status;
    }
    return 0;
}
