// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "start_up.h"

#include <future>
#include <memory>
#include <vector>

#include "demo_instrument.h"
#include "font_warm_up.h"
#include "link/tcp_device.h"
#include "main_window.h"
#include "port_list.h"
#include "remembered_connection.h"

namespace vok {

StartedProgram::StartedProgram() = default;
StartedProgram::StartedProgram(StartedProgram&&) noexcept = default;
StartedProgram& StartedProgram::operator=(StartedProgram&&) noexcept = default;
StartedProgram::~StartedProgram() = default;

StartedProgram StartProgram(TInstrument& instrument, FontWarmUp& fonts, bool demo,
                            const QStringList& extraPorts) {
    StartedProgram program;
    std::vector<PortEntry> first;
    std::unique_ptr<SerialDevice> device;
    if (demo) {
        program.demo = DemoInstrument::Start();
        if (program.demo) {
            first.push_back(program.demo->Entry());
            device = program.demo->Device(MakeLineDevice(MakePlatformSerialDevice()));
        }
    }
    auto system = std::make_shared<std::future<std::vector<PortEntry>>>(
        std::async(std::launch::async, [extraPorts] { return ListSerialDevices(extraPorts); }));
    fonts.Wait();
    // The window's start takes the list enumerated meanwhile; each later call (the operator opening
    // the list) enumerates anew.
    program.window = std::make_unique<TMs>(
        instrument,
        [first, system, extraPorts] {
            std::vector<PortEntry> ports = first;
            for (PortEntry& port : system->valid() ? system->get() : ListSerialDevices(extraPorts))
                ports.push_back(std::move(port));
            return ports;
        },
        std::move(device));
    const QString demoDevice = program.demo ? QString::fromStdString(first.front().device) : QString();
    (new RememberedConnection(*program.window, demoDevice))->Restore(extraPorts);
    program.window->show();
    // Edits an earlier run could not write (a write cut off, a crash) are named once, at start.
    program.window->core().ReportWaitingRecovery();
    return program;
}

}  // namespace vok
