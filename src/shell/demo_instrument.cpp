// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "demo_instrument.h"

#include <cstdio>

#if !defined(_WIN32)
#include "simulator.h"
#include "simulator_server.h"
#endif

namespace vok {

#if !defined(_WIN32)

namespace {

class PtyDemo : public DemoInstrument {
public:
    PtyDemo() : server_(simulator_) {}

    bool Start() {
        if (server_.Start(sim::ServeOptions{})) return true;
        std::fprintf(stderr, "vok8150-config: the demo instrument could not start: %s\n",
                     server_.Error().c_str());
        return false;
    }

    PortEntry Entry() const override { return {server_.Path(), "демо-прибор"}; }

private:
    sim::Simulator simulator_;
    sim::SimulatorServer server_;
};

}  // namespace

std::unique_ptr<DemoInstrument> DemoInstrument::Start() {
    auto demo = std::make_unique<PtyDemo>();
    if (!demo->Start()) return nullptr;
    return demo;
}

#else

// No pseudo-terminals on Windows: a real line or a com0com pair serves instead.
std::unique_ptr<DemoInstrument> DemoInstrument::Start() {
    std::fprintf(stderr, "vok8150-config: the demo instrument needs a pseudo-terminal (not on Windows)\n");
    return nullptr;
}

#endif

}  // namespace vok
