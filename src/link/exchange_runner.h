// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Where the blocking part of an exchange runs: the opening of the port, and the send, the
// receive and the silences of one request. The core hands each of them over whole and goes on
// when it has ended; nothing in it may touch the window.
//
// This one runs it in place, as the command line and the core's tests want. The window's runner
// (shell) runs it on the line's own thread and keeps the window going meanwhile.
#pragma once

#include <functional>

namespace vok {

class ExchangeRunner {
public:
    virtual ~ExchangeRunner() = default;
    virtual void Run(const std::function<void()>& blocking) { blocking(); }
};

}  // namespace vok
