// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "console_win32.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <string>

namespace vok {

namespace {

bool Redirected(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// The handle behind the stream when it is a character device (a console, or NUL), else null.
HANDLE CharacterDevice(std::FILE* stream) {
    const int fd = _fileno(stream);
    if (fd < 0) return nullptr;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr || GetFileType(handle) != FILE_TYPE_CHAR)
        return nullptr;
    return handle;
}

// False when the handle is no console: WriteConsoleW refuses anything else. It is tried rather
// than asked first, as a console opened for writing only (freopen("CONOUT$", "w")) cannot tell
// its mode.
bool WriteToConsole(HANDLE handle, const std::wstring& text) {
    // In pieces: a console takes at most some 64 KB in one call.
    constexpr std::size_t Piece = 8192;
    for (std::size_t at = 0; at < text.size();) {
        const auto count = static_cast<DWORD>(std::min(Piece, text.size() - at));
        DWORD written = 0;
        if (!WriteConsoleW(handle, text.data() + at, count, &written, nullptr) || written == 0)
            return at != 0;
        at += written;
    }
    return true;
}

std::wstring Wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
    if (length > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

}  // namespace

void AttachParentConsole() {
    const bool out = Redirected(STD_OUTPUT_HANDLE);
    const bool err = Redirected(STD_ERROR_HANDLE);
    if (out && err) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;  // started from Explorer or the Start menu
    if (!out) std::freopen("CONOUT$", "w", stdout);
    if (!err) std::freopen("CONOUT$", "w", stderr);
}

void WriteText(std::FILE* stream, std::string_view utf8) {
    // What the C library holds for the stream goes first, in its order.
    std::fflush(stream);
    if (const HANDLE device = CharacterDevice(stream);
        device != nullptr && WriteToConsole(device, Wide(utf8)))
        return;
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fflush(stream);
}

}  // namespace vok
