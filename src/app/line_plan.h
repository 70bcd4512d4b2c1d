// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The line file: the instruments of one RS-485 line as the line panel and `--line` know them,
// as UTF-8 JSON beside the configuration files (docs/line-file.md).
//
//   {"format": "vok8150-line", "version": 1, "port": "/dev/ttyUSB0",
//    "instruments": [{"tag": "TE-101", "address": 3, "speed": 19200,
//                     "reference": "te-101.vokcfg.json"}, ...]}
//
// Opening checks it as a configuration file is checked: a regular file of at most 1 MiB,
// "format" and "version" first, every key there once and none unknown, values in range
// (addresses 1..255 and none twice, speeds of the instrument's list). A save is one whole file
// (file_store.h). A reference is a configuration file, relative to the line file's folder
// unless absolute; it is read only when an operation needs it.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vok {

inline constexpr std::string_view LineFormat = "vok8150-line";
inline constexpr int LineFormatVersion = 1;
inline constexpr std::string_view LineFileSuffix = ".vokline.json";
// More would not fit an RS-485 line's addresses, and no more than that is read.
inline constexpr std::size_t LargestLine = 255;
// A tag is a short plant designation ("TE-101"); its bytes in UTF-8.
inline constexpr std::size_t LongestTag = 64;

struct PlannedInstrument {
    std::string tag;        // the operator's designation, may be empty
    uint8_t address = 1;    // 1..255
    int speedIndex = 3;     // index into SpeedTable: 19200 bit/s
    std::string reference;  // UTF-8 path of the reference configuration file; empty: none
};

struct LinePlan {
    std::string port;  // the serial device or tcp://HOST:PORT; may be empty until chosen
    std::vector<PlannedInstrument> instruments;
};

// The file's text.
std::string LinePlanText(const LinePlan& plan);

struct ParsedLinePlan {
    bool ok = false;
    std::string problem;  // when not ok: what is wrong, in Russian, without the file's name
    LinePlan plan;
};
ParsedLinePlan ParseLinePlanText(std::string_view text);

// The file read and checked; false with the problem ("файл не найден", what ParseLinePlanText says).
bool OpenLinePlan(const std::filesystem::path& file, LinePlan& plan, std::string& problem);
// Written whole, as a configuration file is saved.
bool SaveLinePlan(const std::filesystem::path& file, const LinePlan& plan, std::string& problem);

// Why the instruments cannot stand on one line together (an address twice, an address or speed
// out of range, a tag too long); empty when they can.
std::string CheckInstruments(const std::vector<PlannedInstrument>& instruments);

// The reference of an instrument as a path: relative to the line file's folder.
std::filesystem::path ReferencePath(const std::filesystem::path& lineFile, const std::string& reference);

// "3,5,7-9" → 3, 5, 7, 8, 9 in that order; false with the problem for a bad item, an address
// outside 1..255 or one given twice.
bool ParseAddressList(std::string_view text, std::vector<uint8_t>& addresses, std::string& problem);

// The name a read-and-save gives an instrument's file: tag, address, local date and time,
// "TE-101_адрес-3_2027-01-05-093012.vokcfg.json"; the characters a file name cannot hold on
// either system are replaced by "_".
std::string SavedFileName(const PlannedInstrument& instrument, const std::tm& when);

// How an instrument is named in lines and columns: its tag, else "адрес N".
std::string InstrumentName(const PlannedInstrument& instrument);

}  // namespace vok
