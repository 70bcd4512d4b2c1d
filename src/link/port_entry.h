// One entry of the port list.
#pragma once

#include <string>

namespace vok {

// A serial device the system offers: its path (or Windows port name) and what the list shows
// beside "COMn", e.g. "ttyUSB0" or "демо-прибор".
struct PortEntry {
    std::string device;
    std::string label;
};

}  // namespace vok
