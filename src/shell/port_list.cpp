#include "port_list.h"

#include <QSerialPortInfo>
#include <algorithm>

namespace vok {

std::vector<PortEntry> ListSerialDevices(const QStringList& extraPaths) {
    QList<QSerialPortInfo> found = QSerialPortInfo::availablePorts();
    std::sort(found.begin(), found.end(),
              [](const QSerialPortInfo& a, const QSerialPortInfo& b) { return a.portName() < b.portName(); });
    std::vector<PortEntry> ports;
    for (const QSerialPortInfo& port : found) {
        ports.push_back({port.systemLocation().toStdString(), port.portName().toStdString()});
    }
    for (const QString& path : extraPaths) ports.push_back({path.toStdString(), path.toStdString()});
    return ports;
}

}  // namespace vok
