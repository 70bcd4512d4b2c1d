// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The command line of vok8150-sim: which line to serve, the instrument's address, firmware and
// measured value, and the faults to inject. One table gives both the parsing and --help.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "simulator.h"

namespace vok::sim {

struct SimOptions {
    std::string device;  // empty: a pseudo-terminal
    std::string link;
    std::string listen;  // serve TCP on [HOST:]PORT instead
    bool matchSpeed = false;
    uint32_t baud = 19200;
    uint8_t address = 1;
    int32_t version = DefaultVersion;
    std::optional<int32_t> value;
    uint32_t silenceMs = 0;
    Faults faults;
    bool verbose = false;
    bool help = false;
};

// False with a message for the user when the command line cannot be used.
bool ParseSimOptions(int argc, const char* const* argv, SimOptions& options, std::string& error);

std::string SimUsage();

}  // namespace vok::sim
