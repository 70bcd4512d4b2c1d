// The COM ports Windows names now, read from its list of MS-DOS device names.
#include <windows.h>

#include <vector>

#include "link/dos_device_names.h"

namespace vok {

std::vector<PortEntry> ListWindowsPorts() {
    constexpr DWORD AreaSize = 65535;
    std::vector<char> area(AreaSize);
    // A list that does not fit fails with ERROR_INSUFFICIENT_BUFFER; it cannot be read, so no
    // ports are offered rather than a cut-off list.
    const DWORD stored = QueryDosDeviceA(nullptr, area.data(), AreaSize);
    if (stored == 0) return {};
    return ComPortEntries(std::string_view(area.data(), stored));
}

}  // namespace vok
