// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Linked into every test program and benchmark, so that one run by hand, outside ctest, keeps
// to the build's own home and XDG folders as ctest's runs do: the recovery files of its writes,
// the settings a window keeps (the report's tag and operator, the kept connection, the file
// dialog's), the log of the X tests' window manager never reach the real user's folders. The
// folders are those ctest gives, so a run under ctest is the same.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

void Put(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

const bool privateHome = [] {
    const std::string home = VOK_PRIVATE_HOME, state = VOK_PRIVATE_STATE_HOME;
    std::error_code ignored;
    std::filesystem::create_directories(home, ignored);
    Put("HOME", home);
    Put("XDG_STATE_HOME", state);
    Put("XDG_CONFIG_HOME", state + "/config");
    Put("XDG_CACHE_HOME", home + "/.cache");
    Put("XDG_DATA_HOME", home + "/.local/share");
    return true;
}();

}  // namespace
