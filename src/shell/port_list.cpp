// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "port_list.h"

#include <algorithm>

#ifdef _WIN32
#include <cstdio>
#include <string>

#include "link/dos_device_names.h"
#else
#include <QSerialPortInfo>

#include "link/port_order.h"
#endif

namespace vok {

namespace {

std::vector<PortEntry> SystemPorts() {
#ifdef _WIN32
    // Windows numbers its ports itself: the list follows the system's COM names.
    std::string failure;
    std::vector<PortEntry> ports = ListWindowsPorts(&failure);
    // A failure goes to stderr only; the caller gets whatever list came back and cannot tell a
    // failure from a machine without ports.
    if (!failure.empty()) std::fprintf(stderr, "vok8150-config: no port list: %s\n", failure.c_str());
    return ports;
#else
    std::vector<PortEntry> ports;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        // The device is the full location, the label the bare name: "/dev/ttyUSB0" is shown as
        // "ttyUSB0".
        ports.push_back({port.systemLocation().toStdString(), port.portName().toStdString()});
    }
    SortSystemPorts(ports);
    return ports;
#endif
}

}  // namespace

// Keep this conversion in step with ListSerialDevices: the result must equal the device field of
// the entry made there for the same path.
QString ListedDevice(const QString& path) {
#ifdef _WIN32
    if (const unsigned number = PortNumberOfDeviceName(path.toStdString()); number != 0)
        return QStringLiteral("COM%1").arg(number);
#endif
    return path;
}

std::vector<PortEntry> ListSerialDevices(const QStringList& extraPaths) {
    std::vector<PortEntry> ports = SystemPorts();
    for (const QString& path : extraPaths) {
#ifdef _WIN32
        // A typed COM name ("COM7", "\\.\COM12") is that port of the system, listed once.
        if (const unsigned number = PortNumberOfDeviceName(path.toStdString()); number != 0) {
            PortEntry entry{"COM" + std::to_string(number), {}};
            // Earlier extras are searched too, so "COM7" followed by "\\.\COM7" adds one entry at
            // most. An entry with a label does not count as a match.
            if (std::none_of(ports.begin(), ports.end(), [&](const PortEntry& p) {
                    return p.device == entry.device && p.label.empty();
                })) {
                ports.push_back(entry);
            }
            continue;
        }
#endif
        // The path serves as both device and label, with no search for an equal entry.
        ports.push_back({path.toStdString(), path.toStdString()});
    }
    return ports;
}

}  // namespace vok
