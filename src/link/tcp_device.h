// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The SerialDevice of a tcp://HOST:PORT entry: the RTU frames go over a TCP connection to a
// serial device server, under the same time-out rules as on the serial line. The line speed is
// the server's own business; DTR, RTS and the queues have no meaning here.
#pragma once

#include <memory>

#include "link/serial_device.h"

namespace vok {

// How long a connection may take before the opening fails.
inline constexpr int TcpConnectTimeoutMs = 3000;

std::unique_ptr<SerialDevice> MakeTcpDevice(int connectTimeoutMs = TcpConnectTimeoutMs);

// The device behind the COM port: a tcp:// name goes to the TCP device, any other name to the
// serial device. Each opening chooses anew.
std::unique_ptr<SerialDevice> MakeLineDevice(std::unique_ptr<SerialDevice> serial,
                                             std::unique_ptr<SerialDevice> network = MakeTcpDevice());

}  // namespace vok
