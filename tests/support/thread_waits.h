// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// For tests of a wait that another thread ends: knowing that a thread really sleeps in poll()
// (Linux shows the system call a thread is in under /proc), and acting from a thread of its own
// once it does, so that a cancel reaches the wait itself and not the moment before it.
#pragma once

#ifndef _WIN32
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>

namespace vok::test {

inline pid_t ThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// True while the thread sleeps in poll() or ppoll().
inline bool WaitsInPoll(pid_t thread) {
    std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long call = -1;
    if (!(file >> call)) return false;
#ifdef SYS_poll
    if (call == SYS_poll) return true;
#endif
    return call == SYS_ppoll;
}

// Runs action on a thread of its own as soon as ready() holds and the thread waits in poll().
// Gives up after a minute, so a wait that never comes fails the test instead of hanging it.
class WhenWaiting {
public:
    WhenWaiting(pid_t thread, std::function<bool()> ready, std::function<void()> action)
        : worker_([this, thread, ready = std::move(ready), action = std::move(action)] {
              const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
              while (!stop_ && std::chrono::steady_clock::now() < giveUp) {
                  if ((!ready || ready()) && WaitsInPoll(thread)) {
                      // Noted first: the wait the action ends may be over before it returns.
                      acted_ = true;
                      action();
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::microseconds(200));
              }
          }) {}
    ~WhenWaiting() {
        stop_ = true;
        worker_.join();
    }
    WhenWaiting(const WhenWaiting&) = delete;
    WhenWaiting& operator=(const WhenWaiting&) = delete;

    bool Acted() const { return acted_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> acted_{false};
    std::thread worker_;
};

}  // namespace vok::test
#endif
