// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The command line of vok8150-sim: which line to serve, the instruments on it (their addresses,
// firmware, measured values and reaction times), and the faults to inject. One table gives both
// the parsing and --help.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "simulator.h"

namespace vok::sim {

struct SimOptions {
    std::string device;  // empty: a pseudo-terminal
    std::string link;
    std::string listen;  // serve TCP on [HOST:]PORT instead
    bool matchSpeed = false;
    uint32_t baud = 19200;
    // One instrument per address, in the order given; each has its own memory.
    std::vector<uint8_t> addresses{1};
    int32_t version = DefaultVersion;  // of every instrument not given one of its own
    std::optional<int32_t> value;
    uint32_t silenceMs = 0;
    Faults faults;  // of every instrument; the turnaround unless given one of its own
    // What one instrument has of its own, by address (each an address of the list).
    std::map<uint8_t, int32_t> versionAt;
    std::map<uint8_t, int32_t> valueAt;
    std::map<uint8_t, uint32_t> turnaroundAt;
    bool verbose = false;
    bool help = false;
};

// False with a message for the user when the command line cannot be used.
bool ParseSimOptions(int argc, const char* const* argv, SimOptions& options, std::string& error);

std::string SimUsage();

// The instruments the options describe, in the order of their addresses: each at the line's speed,
// its memory the configured instrument of its version and address, its faults and value set.
std::vector<std::unique_ptr<Simulator>> MakeInstruments(const SimOptions& options);

}  // namespace vok::sim
