// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The files the configurator keeps: a configuration file read or written whole, and the folder in
// the user's state folder where the image of a write is kept until the instrument has taken it
// ($XDG_STATE_HOME/vok8150-config or ~/.local/state/vok8150-config on Linux,
// %LOCALAPPDATA%\vok8150-config on Windows).
//
// Paths are std::filesystem paths; their text for messages is UTF-8.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

namespace vok {

std::string PathText(const std::filesystem::path& path);    // UTF-8
std::filesystem::path PathFromText(std::string_view utf8);  // the other way

// The file's whole contents. False with a Russian problem text ("файл не найден", ...).
bool ReadWholeFile(const std::filesystem::path& file, std::string& text, std::string& problem);

// Writes text to a file next to path, then puts it in path's place, so that a failed write leaves
// any earlier file whole. False with a Russian problem text.
bool WriteWholeFile(const std::filesystem::path& file, std::string_view text, std::string& problem);

// The recovery folder; it need not exist yet.
std::filesystem::path RecoveryFolder();

// A new file name in the recovery folder for a write at local time `when`:
// "unwritten-2024-01-07-090503.vokcfg.json" (with "-2", "-3", ... when that is taken), made
// empty so that no other writer takes the name. The folder is made when missing; an empty path
// when the folder or the file cannot be made.
std::filesystem::path NewRecoveryFile(const std::tm& when);

}  // namespace vok
