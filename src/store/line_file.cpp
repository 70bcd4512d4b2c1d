// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "store/line_file.h"

#include <cerrno>
#include <filesystem>

#include "store/file_errors.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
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

// Cuts the file back to its whole lines after a write that failed part way.
void CutBackTo(std::FILE* file, long long length) {
#if defined(_WIN32)
    if (_chsize_s(_fileno(file), length) == 0) _fseeki64(file, length, SEEK_SET);
#else
    if (::ftruncate(::fileno(file), static_cast<off_t>(length)) == 0)
        ::fseeko(file, static_cast<off_t>(length), SEEK_SET);
#endif
}

}  // namespace

bool LineFile::CanCreate(const std::string& path, std::string& error) {
    if (path == "-") return true;
    std::error_code ignored;
    const std::filesystem::path file(std::u8string(path.begin(), path.end()));
    if (std::filesystem::is_directory(file, ignored)) {
        error = FileErrorText(EISDIR);
        return false;
    }
    const bool existed = std::filesystem::exists(file, ignored);
    std::FILE* probe = OpenForWriting(path, L"ab", "ab");  // appending changes nothing yet
    if (probe == nullptr) {
        error = FileErrorText(errno);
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
    length_ = 0;
    path_ = path;
    lineEnd_ = lineEnd;
    if (path == "-") {
        file_ = stdout;
        ownsFile_ = false;
        return true;
    }
    file_ = OpenForWriting(path);
    if (file_ == nullptr) {
        error_ = FileErrorText(errno);
        return false;
    }
    // Each line goes to the system in the write of its own: nothing of a failed one is left in a
    // buffer to come out later, after the cut.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    ownsFile_ = true;
    return true;
}

bool LineFile::WriteLine(std::string_view line) {
    if (file_ == nullptr) return false;
    buffer_.assign(line);
    buffer_ += lineEnd_;
    errno = 0;
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size() || std::fflush(file_) != 0) {
        error_ = FileErrorText(errno != 0 ? errno : EIO);
        std::clearerr(file_);
        // A disk that filled in the middle of the line keeps the part that fitted: the file is to
        // end on a whole line, as it does when the program is killed.
        if (ownsFile_) CutBackTo(file_, length_);
        return false;
    }
    ++lines_;
    length_ += static_cast<long long>(buffer_.size());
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
