// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The COM ports Windows names now, read from its list of MS-DOS device names.
#include <windows.h>

#include <vector>

#include "link/dos_device_names.h"

namespace vok {

namespace {

// Far beyond any real list; an area that still does not fit means the system keeps failing.
constexpr DWORD LargestArea = 16u << 20;

std::string SystemMessage(DWORD error) {
    char text[256] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        error, 0, text, sizeof text, nullptr);
    std::string message(text, length);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
        message.pop_back();
    }
    return message.empty() ? "error " + std::to_string(error) : message;
}

}  // namespace

std::vector<PortEntry> ListWindowsPorts(std::string* failure, uint32_t firstAreaSize) {
    DWORD size = firstAreaSize < 2 ? 2 : firstAreaSize;
    std::vector<char> area;
    for (;;) {
        area.assign(size, '\0');
        const DWORD stored = QueryDosDeviceA(nullptr, area.data(), size);
        if (stored != 0) return ComPortEntries(std::string_view(area.data(), stored));
        const DWORD error = GetLastError();
        // The list does not fit: ask again with room to spare, as it may grow meanwhile.
        if (error == ERROR_INSUFFICIENT_BUFFER && size < LargestArea) {
            size = size > LargestArea / 2 ? LargestArea : size * 2;
            continue;
        }
        if (failure != nullptr) *failure = "QueryDosDevice: " + SystemMessage(error);
        return {};
    }
}

}  // namespace vok
