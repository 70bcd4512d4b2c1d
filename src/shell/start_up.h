// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The program's start-up once the application exists: the demo instrument, the port list and the
// main window, shown. vok8150-config runs it, and so does the start-up benchmark, which measures
// exactly this path.
#pragma once

#include <QStringList>
#include <memory>

namespace vok {

class DemoInstrument;
class FontWarmUp;
class TMs;
struct TInstrument;

// What must live until the message loop ends.
struct StartedProgram {
    StartedProgram();
    StartedProgram(StartedProgram&&) noexcept;
    StartedProgram& operator=(StartedProgram&&) noexcept;
    ~StartedProgram();
    std::unique_ptr<DemoInstrument> demo;
    std::unique_ptr<TMs> window;
};

// The system's serial ports are enumerated on a helper thread while the window is built (the
// enumeration waits on the system, the building on the fonts); the window takes the list at its
// own step of the start-up, after the hot keys, as if it had been read there. fonts, started
// before the application, is waited for before the window's first text is measured. The window
// then takes the port given first in extraPorts, and the connection kept from the last run
// (remembered_connection.h).
StartedProgram StartProgram(TInstrument& instrument, FontWarmUp& fonts, bool demo,
                            const QStringList& extraPorts);

}  // namespace vok
