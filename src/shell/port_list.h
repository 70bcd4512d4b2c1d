// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The serial devices offered in the port list SetCom: those the system enumerates, then those
// given on the command line.
#pragma once

#include <QStringList>
#include <vector>

#include "app/connection.h"

namespace vok {

// The system's serial ports present now, USB adapters first, each with its device name as label
// ("ttyUSB0", "ttyS2"), then each extra path as given.
std::vector<PortEntry> ListSerialDevices(const QStringList& extraPaths);

// The device an extra path is listed as: on Windows a COM name ("COM7", "\\.\COM12") is that port
// of the system ("COM12"); any other path is itself.
QString ListedDevice(const QString& path);

}  // namespace vok
