// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "modbus/line.h"

#include <utility>
#include <vector>

#include "view/report_line.h"

namespace vok {

Line::Line(std::unique_ptr<SerialDevice> device, LogSink& log, const bool& trafficLog,
           std::function<void()> beep)
    : port(std::move(device), std::move(beep)), master(port, log, trafficLog) {
    // The answer of a cancelled request, waited out before the next one was sent.
    port.LateAnswer = [this, &log](const std::vector<uint8_t>& bytes) {
        if (master.TrafficLog()) master.LogFrame(bytes.data(), static_cast<int>(bytes.size()), true);
        log.appendLine(FormatLine("Поздний ответ отменённого запроса отброшен: %u байт",
                                  static_cast<unsigned>(bytes.size())));
    };
}

}  // namespace vok
