// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The responsiveness probe of vok8150-bench: the real main window on the X server the benchmark
// starts (with its window manager), in front of a simulated instrument that never answers. It
// measures, idle and then during a connection attempt on that silent line:
//   ping <idle|wait> <ms>   a _NET_WM_PING every 100 ms until the window's answer
//   key <idle|wait> <ms>    a key press sent to the window until the log pane has repainted it
// then, in a second attempt, Esc at 1 s into the wait:
//   cancel <idle ms>   Esc until the window is idle again (the line's settling after it goes on
//                      beside the window; the cancel bench measures it)
//
//   vok8150-responsive-probe [ROUNDS]
#include <QAbstractButton>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "application.h"
#include "link/forwarding_device.h"
#include "link/tcp_device.h"
#include "main_window.h"
#include "params/instrument.h"
#include "shown_window.h"
#include "simulator.h"
#include "simulator_server.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Paint events of the log pane after a key reached it.
class KeyPaint : public QObject {
public:
    explicit KeyPaint(QPlainTextEdit* pane) {
        pane->installEventFilter(this);
        pane->viewport()->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) keyIn = true;
        if (event->type() == QEvent::Paint && keyIn) {
            keyIn = false;
            painted = Clock::now().time_since_epoch().count();
        }
        return false;
    }
    bool keyIn = false;
    std::atomic<Clock::rep> painted{0};
};

}  // namespace

// After every Qt use of the names Xlib takes for its macros (KeyPress, ...).
// clang-format off
#include <X11/keysym.h>
#include "support/wm_ping.h"
// clang-format on

namespace {

// A key sent to the window through the server (a synthetic event, as an input method sends one).
void SendKey(Display* display, Window window, KeySym symbol) {
    XKeyEvent key{};
    key.display = display;
    key.window = window;
    key.root = DefaultRootWindow(display);
    key.subwindow = 0;
    key.time = CurrentTime;
    key.same_screen = True;
    key.keycode = XKeysymToKeycode(display, symbol);
    key.type = KeyPress;
    XSendEvent(display, window, True, KeyPressMask, reinterpret_cast<XEvent*>(&key));
    key.type = KeyRelease;
    XSendEvent(display, window, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&key));
    XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    vok::Application application(argc, argv);
    vok::sim::Simulator simulator;
    vok::sim::SimulatorServer server(simulator);
    if (!server.Start({})) {
        std::fprintf(stderr, "simulator: %s\n", server.Error().c_str());
        return 1;
    }
    vok::sim::Faults faults;
    faults.noAnswer = true;
    simulator.SetFaults(faults);
    auto device = vok::MakeLineDevice(vok::MakePlatformSerialDevice());
    vok::TInstrument instrument;
    vok::TMs window(instrument, std::vector<vok::PortEntry>{{server.Path(), "демо-прибор"}},
                    std::move(device));
    auto* pane = window.findChild<QPlainTextEdit*>(QStringLiteral("InforF"));
    auto* connect = window.findChild<QAbstractButton*>(QStringLiteral("ConnectCom"));
    KeyPaint keys(pane);
    const auto until = vok::bench::RunEventsUntil;
    if (!vok::bench::ShowActive(window)) {
        std::fprintf(stderr, "the window was not shown and activated\n");
        return 1;
    }
    pane->setFocus();
    const Window xwindow = window.winId();
    Display* display = XOpenDisplay(nullptr);

    // Keys from a thread of its own, one every 137 ms, each timed to the repaint it brings.
    std::mutex mutex;
    std::vector<double> keyTimes;
    std::atomic<bool> keying{false}, stopKeys{false};
    std::thread keyer([&] {
        while (!stopKeys) {
            if (!keying) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            const Clock::rep before = keys.painted;
            const Clock::time_point sent = Clock::now();
            SendKey(display, xwindow, XK_x);
            while (keys.painted == before && !stopKeys && Clock::now() - sent < std::chrono::seconds(10))
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            const Clock::time_point painted{Clock::duration(keys.painted.load())};
            {
                std::lock_guard lock(mutex);
                keyTimes.push_back(Ms(painted - sent));
            }
            std::this_thread::sleep_until(sent + std::chrono::milliseconds(137));
        }
    });
    const auto takeKeys = [&] {
        std::lock_guard lock(mutex);
        std::vector<double> taken;
        taken.swap(keyTimes);
        return taken;
    };

    // Idle: pings and keys for a while.
    {
        vok::test::WmPinger pinger(xwindow, std::chrono::milliseconds(100));
        keying = true;
        until([&] { return pinger.Answered().size() >= static_cast<std::size_t>(rounds); }, 30000);
        keying = false;
        for (double ms : pinger.Answered()) std::printf("ping idle %.3f\n", ms);
    }
    until([] { return false; }, 300);  // the window paints what came last
    for (double ms : takeKeys()) std::printf("key idle %.3f\n", ms);

    // A connection attempt on the silent line: its whole wait, pinged and typed at throughout.
    {
        vok::test::WmPinger pinger(xwindow, std::chrono::milliseconds(100));
        until([&] { return pinger.Connected(); }, 5000);
        keying = true;
        connect->click();  // returns when the attempt has ended
        keying = false;
        std::printf("longest ping wait %.3f\n", pinger.LongestWait());
        for (double ms : pinger.Answered()) std::printf("ping wait %.3f\n", ms);
    }
    until([] { return false; }, 300);  // the window paints what came last
    for (double ms : takeKeys()) std::printf("key wait %.3f\n", ms);

    // Esc a second into the wait, for a few attempts.
    for (int i = 0; i < std::max(3, rounds / 4); ++i) {
        Clock::time_point sent{};
        std::thread escape([&] {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            sent = Clock::now();
            SendKey(display, xwindow, XK_Escape);
        });
        connect->click();
        const Clock::time_point idle = Clock::now();
        escape.join();
        std::printf("cancel %.3f\n", Ms(idle - sent));
        QApplication::processEvents();
    }
    stopKeys = true;
    keyer.join();
    XCloseDisplay(display);
    server.Stop();
    return 0;
}
