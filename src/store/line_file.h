// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// A text file written one whole line at a time, each line handed to the operating system at once,
// so that a killed program or a pulled plug loses at most the line being written, and a line that
// did not fit on the disk is cut off again. Used for the CSV recording of a measurement and the
// time-stamped copy of the log pane. Errors are Russian texts (store/file_errors.h).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace vok {

class LineFile {
public:
    LineFile() = default;
    LineFile(const LineFile&) = delete;
    LineFile& operator=(const LineFile&) = delete;
    ~LineFile() { Close(); }

    // path is UTF-8; "-" is standard output. An existing file is replaced. False with Error()
    // when the file cannot be created. lineEnd ends every line ("\r\n" for CSV).
    bool Open(const std::string& path, std::string_view lineEnd = "\n");
    // Whether Open would create the file, found out without changing it: a file made for the
    // test is removed again. False with the reason in error.
    static bool CanCreate(const std::string& path, std::string& error);
    // The line and its line end in one write, then flushed. False (and Error()) once a write has failed;
    // the file, cut back to its whole lines, stays open so that a full disk that frees up is
    // written again.
    bool WriteLine(std::string_view line);
    void Close();

    bool IsOpen() const { return file_ != nullptr; }
    const std::string& Path() const { return path_; }
    const std::string& Error() const { return error_; }
    long long LinesWritten() const { return lines_; }

private:
    std::FILE* file_ = nullptr;
    bool ownsFile_ = false;
    std::string path_;
    std::string lineEnd_ = "\n";
    std::string error_;
    std::string buffer_;
    long long lines_ = 0;
    long long length_ = 0;  // bytes of the whole lines written
};

}  // namespace vok
