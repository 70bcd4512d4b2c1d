// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "app/file_store.h"

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

namespace vok {
namespace fs = std::filesystem;

namespace {

// Far more than any configuration file; a bigger one was picked by mistake.
constexpr std::uintmax_t LargestFile = 1 << 20;

constexpr const char* ProgramFolder = "vok8150-config";

// Makes an empty file where none was. Two configurators writing in the same second would
// otherwise pick the same name and one would replace the other's edits.
bool ClaimNewFile(const fs::path& file) {
#ifdef _WIN32
    // Creating with _O_EXCL makes the test and the creation one step: the call fails when the name
    // exists, so two programs asking for the same name cannot both get it.
    const int fd = _wopen(file.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) return false;
    _close(fd);
#else
    // Mode 0600 lets nobody but the user read or change the file, and O_CLOEXEC keeps the
    // descriptor from being inherited by a program started meanwhile.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
#endif
    return true;
}

}  // namespace

std::string PathText(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

fs::path PathFromText(std::string_view utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

bool ReadWholeFile(const fs::path& file, std::string& text, std::string& problem) {
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (!fs::exists(status)) {
        problem = "файл не найден";
        return false;
    }
    if (fs::is_directory(status)) {
        problem = "это папка, а не файл";
        return false;
    }
    // A size that cannot be determined does not refuse the file: the limit is skipped and the read
    // goes on. Otherwise 1048576 bytes (1 << 20) still pass and 1048577 do not.
    const std::uintmax_t size = fs::file_size(file, error);
    if (!error && size > LargestFile) {
        problem = "файл слишком велик для файла конфигурации (" + std::to_string(size) + " байт)";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        problem = "файл не открывается: нет доступа";
        return false;
    }
    // The text is replaced, not appended to. The refusals above return before this point and leave
    // the caller's text as it was.
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        problem = "файл не читается";
        return false;
    }
    return true;
}

bool WriteWholeFile(const fs::path& file, std::string_view text, std::string& problem) {
    fs::path part = file;
    // The part file lies in the target's own folder, so the rename stays within one file system:
    // "a.json" is written as "a.json.part".
    part += ".part";
    std::error_code error;
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out) {
            const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
            problem = fs::is_directory(folder, error) ? "нет доступа к папке " + PathText(folder)
                                                      : "нет папки " + PathText(folder);
            return false;
        }
        // The write may stay in the stream's buffer; the flush brings out a full disk here, where
        // it is still reported, rather than in the destructor, which would swallow it.
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) {
            problem = "файл не записан: нет места на диске?";
            out.close();
            fs::remove(part, error);
            return false;
        }
    }
    // The stream's block has ended, so the part file is closed by now; Windows would refuse to
    // rename it while open. The rename replaces an earlier file of that name.
    fs::rename(part, file, error);
    if (error) {
        problem = "файл не записан: " + error.message();
        fs::remove(part, error);
        return false;
    }
    return true;
}

fs::path RecoveryFolder() {
#ifdef _WIN32
    if (const wchar_t* local = _wgetenv(L"LOCALAPPDATA"); local != nullptr && *local != 0) {
        return fs::path(local) / ProgramFolder;
    }
#else
    // A relative XDG_STATE_HOME is passed over, since the folder would then depend on where the
    // program was started; HOME is tried next.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state == '/') {
        return fs::path(state) / ProgramFolder;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != 0) {
        return fs::path(home) / ".local" / "state" / ProgramFolder;
    }
#endif
    std::error_code error;
    return fs::temp_directory_path(error) / ProgramFolder;
}

fs::path NewRecoveryFile(const std::tm& when) {
    const fs::path folder = RecoveryFolder();
    std::error_code error;
    fs::create_directories(folder, error);
    // The result of create_directories is not looked at; what counts is whether the folder is
    // there now, made just now or earlier.
    if (!fs::is_directory(folder, error)) return {};
    char stamp[64];
    // tm counts years from 1900 and months from 0, so tm_year 124 and tm_mon 0 give "2024-01".
    std::snprintf(stamp, sizeof stamp, "unwritten-%04d-%02d-%02d-%02d%02d%02d", when.tm_year + 1900,
                  when.tm_mon + 1, when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    // Up to 999 names are tried for one second, the first without a suffix and the last with
    // "-999"; after that the path returned is empty.
    for (int n = 1; n < 1000; ++n) {
        const std::string name =
            std::string(stamp) + (n == 1 ? "" : "-" + std::to_string(n)) + ".vokcfg.json";
        if (ClaimNewFile(folder / name)) return folder / name;
        if (!fs::exists(folder / name, error)) return {};  // not taken, yet not made: no access
    }
    return {};
}

}  // namespace vok
