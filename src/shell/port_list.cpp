#include "port_list.h"

#include <QSerialPortInfo>
#include <algorithm>

#ifdef _WIN32
#include "link/dos_device_names.h"
#endif

namespace vok {

namespace {

std::vector<PortEntry> SystemPorts() {
#ifdef _WIN32
    // Windows numbers its ports itself: the list follows the system's COM names.
    return ListWindowsPorts();
#else
    QList<QSerialPortInfo> found = QSerialPortInfo::availablePorts();
    std::sort(found.begin(), found.end(),
              [](const QSerialPortInfo& a, const QSerialPortInfo& b) { return a.portName() < b.portName(); });
    std::vector<PortEntry> ports;
    for (const QSerialPortInfo& port : found) {
        ports.push_back({port.systemLocation().toStdString(), port.portName().toStdString()});
    }
    return ports;
#endif
}

}  // namespace

std::vector<PortEntry> ListSerialDevices(const QStringList& extraPaths) {
    std::vector<PortEntry> ports = SystemPorts();
    for (const QString& path : extraPaths) ports.push_back({path.toStdString(), path.toStdString()});
    return ports;
}

}  // namespace vok
