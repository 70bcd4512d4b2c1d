// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The window manager's ping, as desktops send it to tell a hung window from a live one: a
// _NET_WM_PING client message every period, from a thread and an X connection of its own, and
// how long each took until the window's answer came back on the root window. For tests and
// benchmarks of a window that must not hang. Include it after every Qt header: Xlib's macros
// (None, KeyPress, ...) break Qt's.
#pragma once

#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace vok::test {

class WmPinger {
public:
    using Clock = std::chrono::steady_clock;

    WmPinger(unsigned long window, std::chrono::milliseconds period)
        : window_(window), period_(period), thread_([this] { Run(); }) {}
    ~WmPinger() {
        stop_ = true;
        thread_.join();
    }
    WmPinger(const WmPinger&) = delete;
    WmPinger& operator=(const WmPinger&) = delete;

    bool Connected() const { return connected_; }
    // Milliseconds from each ping to its answer, for the pings answered so far.
    std::vector<double> Answered() const {
        std::lock_guard lock(mutex_);
        return answered_;
    }
    // The longest wait so far, counting the pings that are still waiting.
    double LongestWait() const {
        std::lock_guard lock(mutex_);
        double longest = answered_.empty() ? 0.0 : *std::max_element(answered_.begin(), answered_.end());
        const Clock::time_point now = Clock::now();
        for (const auto& [stamp, sent] : waiting_)
            longest = std::max(longest, std::chrono::duration<double, std::milli>(now - sent).count());
        return longest;
    }

private:
    void Run() {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) return;
        const Window root = DefaultRootWindow(display);
        // Qt answers with the structure-notify mask, other toolkits with substructure-notify.
        XSelectInput(display, root, StructureNotifyMask | SubstructureNotifyMask);
        const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
        const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
        XFlush(display);
        connected_ = true;
        long stamp = 1;
        Clock::time_point next = Clock::now();
        while (!stop_) {
            if (Clock::now() >= next) {
                XEvent event{};
                event.xclient.type = ClientMessage;
                event.xclient.window = window_;
                event.xclient.message_type = protocols;
                event.xclient.format = 32;
                event.xclient.data.l[0] = static_cast<long>(ping);
                event.xclient.data.l[1] = stamp;
                event.xclient.data.l[2] = static_cast<long>(window_);
                {
                    std::lock_guard lock(mutex_);
                    waiting_[stamp] = Clock::now();
                }
                ++stamp;
                XSendEvent(display, window_, False, NoEventMask, &event);
                XFlush(display);
                next += period_;
            }
            pollfd wait{ConnectionNumber(display), POLLIN, 0};
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
            if (XPending(display) == 0) poll(&wait, 1, static_cast<int>(std::clamp<long long>(left, 0, 20)));
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type != ClientMessage || event.xclient.message_type != protocols ||
                    static_cast<Atom>(event.xclient.data.l[0]) != ping)
                    continue;
                std::lock_guard lock(mutex_);
                const auto found = waiting_.find(event.xclient.data.l[1]);
                if (found == waiting_.end()) continue;
                answered_.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - found->second).count());
                waiting_.erase(found);
            }
        }
        XCloseDisplay(display);
    }

    const unsigned long window_;
    const std::chrono::milliseconds period_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> connected_{false};
    mutable std::mutex mutex_;
    std::map<long, Clock::time_point> waiting_;
    std::vector<double> answered_;
    std::thread thread_;
};

}  // namespace vok::test
