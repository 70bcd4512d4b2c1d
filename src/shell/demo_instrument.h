// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The demo instrument of --demo: the simulated ВОК-8150 on a line inside the program
// (sim/sim_line.h), the same on every platform, so that the whole road can be tried without
// hardware. It is the first entry of the port list; the other entries reach the real ports
// through the device the program would have without it.
#pragma once

#include <memory>

#include "app/connection.h"
#include "link/serial_device.h"

namespace vok {

class DemoInstrument {
public:
    virtual ~DemoInstrument() = default;
    // Null when the demo cannot be had (the reason goes to standard error).
    static std::unique_ptr<DemoInstrument> Start();
    // The port list entry: the demo line's name and "демо-прибор".
    virtual PortEntry Entry() const = 0;
    // The program's device: the demo's own entry opens the demo line, every other entry goes to
    // the device given. The demo instrument must outlive it.
    virtual std::unique_ptr<SerialDevice> Device(std::unique_ptr<SerialDevice> otherwise) = 0;
};

}  // namespace vok
