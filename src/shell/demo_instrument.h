// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The demo instrument of --demo: the simulated ВОК-8150 answering on a pseudo-terminal inside
// the program, so that the whole road can be tried without hardware.
#pragma once

#include <memory>

#include "app/connection.h"

namespace vok {

class DemoInstrument {
public:
    virtual ~DemoInstrument() = default;
    // Null when no pseudo-terminal could be had (the reason goes to standard error).
    static std::unique_ptr<DemoInstrument> Start();
    // The port list entry: the terminal's path and "демо-прибор".
    virtual PortEntry Entry() const = 0;
};

}  // namespace vok
