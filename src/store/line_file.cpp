// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "store/line_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace vok {

namespace {

std::FILE* OpenForWriting(const std::string& path, const wchar_t* wideMode = L"wb", const char* mode = "wb") {
#if defined(_WIN32)
    // fopen takes the ANSI code page: a Cyrillic folder name would not be found.
    const int length = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    if (length <= 0) return nullptr;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), length);
    (void)mode;
    return _wfopen(wide.c_str(), wideMode);
#else
    (void)wideMode;
    return std::fopen(path.c_str(), mode);
#endif
}

}  // namespace

bool LineFile::CanCreate(const std::string& path, std::string& error) {
    if (path == "-") return true;
    std::error_code ignored;
    const std::filesystem::path file(std::u8string(path.begin(), path.end()));
    if (std::filesystem::is_directory(file, ignored)) {
        error = std::strerror(EISDIR);
        return false;
    }
    const bool existed = std::filesystem::exists(file, ignored);
    std::FILE* probe = OpenForWriting(path, L"ab", "ab");  // appending changes nothing yet
    if (probe == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    std::fclose(probe);
    if (!existed) std::filesystem::remove(file, ignored);
    return true;
}

bool LineFile::Open(const std::string& path, std::string_view lineEnd) {
    Close();
    error_.clear();
    lines_ = 0;
    path_ = path;
    lineEnd_ = lineEnd;
    if (path == "-") {
        file_ = stdout;
        ownsFile_ = false;
        return true;
    }
    file_ = OpenForWriting(path);
    if (file_ == nullptr) {
        error_ = std::strerror(errno);
        return false;
    }
    ownsFile_ = true;
    return true;
}

bool LineFile::WriteLine(std::string_view line) {
    if (file_ == nullptr) return false;
    buffer_.assign(line);
    buffer_ += lineEnd_;
    errno = 0;
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size() || std::fflush(file_) != 0) {
        error_ = errno != 0 ? std::strerror(errno) : "write failed";
        std::clearerr(file_);
        return false;
    }
    ++lines_;
    return true;
}

void LineFile::Close() {
    if (file_ == nullptr) return;
    if (ownsFile_) {
        std::fclose(file_);
    } else {
        std::fflush(file_);
    }
    file_ = nullptr;
    ownsFile_ = false;
}

}  // namespace vok
