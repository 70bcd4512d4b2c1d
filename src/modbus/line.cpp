// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "modbus/line.h"

#include <utility>

namespace vok {

Line::Line(std::unique_ptr<SerialDevice> device, LogSink& log, const bool& trafficLog,
           std::function<void()> beep)
    : port(std::move(device), std::move(beep)), master(port, log, trafficLog) {}

}  // namespace vok
