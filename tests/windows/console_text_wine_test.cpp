// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The program's text on Windows (console_win32.h), whatever the code pages: into a console as
// Unicode, read back from the console's own screen buffer, and into a file as the UTF-8 bytes.
// scripts/test-windows.sh runs the tests under an English locale (code pages 1252 and 437), where
// the ANSI code page has no Cyrillic letter at all.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "console_win32.h"

namespace vok {
namespace {

// A report line of --compare and a failure line, as the batch writes them.
const std::string Lines =
    "Тип входа: в приборе Термопара ХА (K) (HA), в файле Pt100 (W100 = 1.3850)\n"
    "vok8150-config: прибор не отвечает на COM1 (адрес 1, 19200 бит/с)\n";

std::wstring Utf16(const std::string& utf8) {
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

TEST(ConsoleText, AFileGetsTheUtf8BytesWhateverTheCodePage) {
    char folder[MAX_PATH] = {};
    ASSERT_NE(GetTempPathA(MAX_PATH, folder), 0u);
    const std::string path = std::string(folder) + "vok8150-console-text.txt";
    std::FILE* file = std::fopen(path.c_str(), "w");  // text mode, as stdout is
    ASSERT_NE(file, nullptr);
    WriteText(file, Lines);
    std::fclose(file);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    in.close();
    std::remove(path.c_str());
    std::string expected;
    for (const char c : Lines) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(bytes, expected);
    std::printf("[ code page] ANSI %u, OEM %u\n", GetACP(), GetOEMCP());
}

// The console's cells hold UTF-16 characters: what is read back there is what the operator sees.
// The text goes through CONOUT$ opened for writing only, as the program's AttachParentConsole
// opens it. Wine gives a console to a program started on a terminal; scripts/test-windows.sh runs
// this test so (under script(1)), and the ctest run without a terminal skips it.
TEST(ConsoleText, AConsoleGetsUnicodeWhateverItsCodePage) {
    const HANDLE screen = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (screen == INVALID_HANDLE_VALUE)
        GTEST_SKIP() << "no console: scripts/test-windows.sh runs this on a terminal";
    std::FILE* console = std::fopen("CONOUT$", "w");
    ASSERT_NE(console, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_TRUE(GetConsoleScreenBufferInfo(screen, &info)) << GetLastError();
    // From the start of a fresh line, and wide enough for each line whole.
    COORD size = info.dwSize;
    size.X = std::max<SHORT>(size.X, 200);
    SetConsoleScreenBufferSize(screen, size);
    const COORD start{0,
                      static_cast<SHORT>(info.dwCursorPosition.Y + (info.dwCursorPosition.X != 0 ? 1 : 0))};
    SetConsoleCursorPosition(screen, start);

    WriteText(console, Lines);
    std::fclose(console);

    std::size_t line = 0;
    std::string::size_type from = 0;
    for (std::string::size_type end; (end = Lines.find('\n', from)) != std::string::npos;
         from = end + 1, ++line) {
        const std::wstring expected = Utf16(Lines.substr(from, end - from));
        std::wstring cells(expected.size(), L'\0');
        DWORD read = 0;
        const COORD at{0, static_cast<SHORT>(start.Y + line)};
        ASSERT_TRUE(
            ReadConsoleOutputCharacterW(screen, cells.data(), static_cast<DWORD>(cells.size()), at, &read))
            << GetLastError();
        cells.resize(read);
        EXPECT_TRUE(cells == expected)
            << "line " << line << " shows " << cells.size() << " cells, not the text";
    }
    CloseHandle(screen);
}

}  // namespace
}  // namespace vok
