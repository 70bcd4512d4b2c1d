// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// For the probes that show a real window on the benchmark's desktop: running its events for a while,
// and showing it until the window manager has mapped and activated it.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <functional>

namespace vok::bench {

// The window's events until done() or ms have passed; what done() says then.
inline bool RunEventsUntil(const std::function<bool()>& done, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < end)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Shows window and waits until it is exposed and active, for ms at most; false when it did not get there.
inline bool ShowActive(QWidget& window, int ms = 20000) {
    window.show();
    window.activateWindow();
    // The window manager may take the screen only after the window is mapped: ask again meanwhile.
    QTimer activate;
    QObject::connect(&activate, &QTimer::timeout, &window, [&] { window.activateWindow(); });
    activate.start(250);
    return RunEventsUntil(
        [&] {
            return window.windowHandle() && window.windowHandle()->isExposed() && window.isActiveWindow();
        },
        ms);
}

}  // namespace vok::bench
