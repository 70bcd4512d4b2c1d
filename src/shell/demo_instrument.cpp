// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "demo_instrument.h"

#include "sim_line.h"
#include "simulator.h"

namespace vok {

namespace {

// A name no serial device or tcp:// entry has, on any platform.
constexpr const char* DemoLineName = "demo://";

class LineDemo final : public DemoInstrument {
public:
    PortEntry Entry() const override { return {DemoLineName, "демо-прибор"}; }

    std::unique_ptr<SerialDevice> Device(std::unique_ptr<SerialDevice> otherwise) override {
        return std::make_unique<sim::SimLine>(simulator_, DemoLineName, std::move(otherwise));
    }

private:
    sim::Simulator simulator_;
};

}  // namespace

std::unique_ptr<DemoInstrument> DemoInstrument::Start() { return std::make_unique<LineDemo>(); }

}  // namespace vok
