// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The files the configurator keeps: a configuration file read or written whole, and the folder in
// the user's state folder where the image of a write is kept until the instrument has taken it
// ($XDG_STATE_HOME/vok8150-config or ~/.local/state/vok8150-config on Linux, and without either
// vok8150-config-<user number> in the temporary folder; %LOCALAPPDATA%\vok8150-config on
// Windows). The recovery folder is the user's own: made 0700, and neither read nor written when
// another user owns it or others may write into it.
//
// Paths are std::filesystem paths; their text for messages is UTF-8.
#pragma once

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vok {

std::string PathText(const std::filesystem::path& path);    // UTF-8
std::filesystem::path PathFromText(std::string_view utf8);  // the other way

// The file's whole contents, up to 1 MiB. A path that is not a regular file (a folder, a device, a
// pipe) is refused before it is opened, and nothing is read past the limit, whatever the size the
// file claims. False with a Russian problem text ("файл не найден", ...).
bool ReadWholeFile(const std::filesystem::path& file, std::string& text, std::string& problem);

// Writes text to a temporary file of its own in path's folder (made anew, never through a link),
// then renames it over path, so that the file is always one whole save. A symbolic link is saved
// through to the file it leads to; a path that is not a regular file is refused, and so is a file
// without write permission (read-only, or another user's); an existing file keeps its mode (and owner, where
// the process may keep it), a new one is 0600 when privateFile. A save that finds the file replaced by
// another save since it began leaves that one and fails, so that the status of each save says whether its
// text is the one in the file. False with a Russian problem text.
bool WriteWholeFile(const std::filesystem::path& file, std::string_view text, std::string& problem,
                    bool privateFile = false);

// The recovery folder; it need not exist yet.
std::filesystem::path RecoveryFolder();
// Why the recovery folder is not to be used ("она принадлежит другому пользователю", "в неё могут
// записывать другие пользователи"); empty when it is the user's own or not there yet.
std::string RecoveryFolderProblem();

// A new file name in the recovery folder for a write at local time `when`:
// "unwritten-2024-01-07-090503.vokcfg.json" (with "-2", "-3", ... when that is taken), made
// empty so that no other writer takes the name. The folder is made when missing; an empty path,
// with the Russian problem, when the folder is refused or the folder or the file cannot be made.
std::filesystem::path NewRecoveryFile(const std::tm& when, std::string& problem);
std::filesystem::path NewRecoveryFile(const std::tm& when);

// The recovery files waiting in the folder, the newest first; the empty names of writes under way
// are left out, and a refused folder has none.
std::vector<std::filesystem::path> WaitingRecoveryFiles();

}  // namespace vok
