// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// A line on which nothing ever answers, for the benchmarks of waiting.
#pragma once

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace vok::bench {

// A raw pseudo-terminal whose other side stays silent: its slave is closed (a port opens it by
// name, given in name), its master, returned, keeps it alive until the caller closes it.
inline int OpenSilentPty(std::string& name) {
    int master = -1;
    int slave = -1;
    char path[128] = {};
    if (openpty(&master, &slave, path, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
    termios raw{};
    tcgetattr(master, &raw);
    cfmakeraw(&raw);
    tcsetattr(master, TCSANOW, &raw);
    close(slave);
    name = path;
    return master;
}

}  // namespace vok::bench
