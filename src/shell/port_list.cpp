#include "port_list.h"

#include <QSerialPortInfo>

#include "link/port_order.h"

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
    std::vector<PortEntry> ports;
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        ports.push_back({port.systemLocation().toStdString(), port.portName().toStdString()});
    }
    SortSystemPorts(ports);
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
