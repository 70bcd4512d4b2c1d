#include "start_up.h"

#include <future>
#include <vector>

#include "demo_instrument.h"
#include "font_warm_up.h"
#include "main_window.h"
#include "port_list.h"

namespace vok {

StartedProgram::StartedProgram() = default;
StartedProgram::StartedProgram(StartedProgram&&) noexcept = default;
StartedProgram& StartedProgram::operator=(StartedProgram&&) noexcept = default;
StartedProgram::~StartedProgram() = default;

StartedProgram StartProgram(TInstrument& instrument, FontWarmUp& fonts, bool demo, const QStringList& extraPorts) {
    StartedProgram program;
    std::vector<PortEntry> first;
    if (demo) {
        program.demo = DemoInstrument::Start();
        if (program.demo) first.push_back(program.demo->Entry());
    }
    std::future<std::vector<PortEntry>> system =
        std::async(std::launch::async, [extraPorts] { return ListSerialDevices(extraPorts); });
    fonts.Wait();
    program.window = std::make_unique<TMs>(instrument, [&first, &system] {
        std::vector<PortEntry> ports = first;
        for (PortEntry& port : system.get()) ports.push_back(std::move(port));
        return ports;
    });
    program.window->show();
    return program;
}

}  // namespace vok
