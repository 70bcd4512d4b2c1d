// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The configurator without a window, for commissioning many instruments from a script: one
// instrument on one serial device, connected exactly as the window connects (the version check
// included), and three actions on a configuration file: save what the instrument holds, write a
// file into it and read it back, compare it with a file.
//
// A file that cannot be used is refused before anything is sent to the instrument, so that it
// never gets part of a file. Every failure is one Russian line saying what and where, with an exit
// status of its own that a script can tell apart (the values of sysexits.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "link/serial_device.h"
#include "transfer/outcome.h"

namespace vok {

struct OpenedConfiguration;
class Line;

namespace exit_status {
inline constexpr int Ok = 0;
inline constexpr int Different = 1;     // --compare: the instrument holds something else
inline constexpr int Usage = 64;        // the command line cannot be used
inline constexpr int BadFile = 65;      // the file is no configuration this instrument can take
inline constexpr int NoFile = 66;       // the file cannot be read
inline constexpr int NoAnswer = 69;     // the instrument does not answer
inline constexpr int CannotSave = 73;   // the file cannot be written
inline constexpr int LineFailed = 74;   // the port cannot be opened, or a transfer broke off
inline constexpr int NotTaken = 75;     // after a write the instrument holds something else
inline constexpr int OldFirmware = 76;  // the instrument's firmware is refused
// --write: a request of the write went out unanswered, so whether it took effect is not known;
// the read after it says what the instrument holds. Beyond sysexits.h, which has no such case.
inline constexpr int NotKnown = 79;
}  // namespace exit_status

// "на /dev/ttyUSB0 (адрес 1, 19200 бит/с)"
std::string WhereText(const std::string& device, int address, uint32_t speed);

// The line for an instrument whose firmware is refused, with the lowest version accepted.
std::string FirmwareRefused(const std::string& where, int32_t version);

struct BatchLink {
    std::string device;  // the serial device, as for --port
    uint8_t address = 1;
    int speedIndex = 3;          // index into SpeedTable: 19200 bit/s
    bool shortTimeouts = false;  // the COM port's test time-outs: a silent line is given up at once
};

struct BatchResult {
    int status = exit_status::Ok;
    std::string error;                // the one line for standard error when it failed
    std::vector<std::string> output;  // lines for standard output
};

class BatchRunner {
public:
    // device null: the platform's serial back-end.
    explicit BatchRunner(BatchLink link, std::unique_ptr<SerialDevice> device = nullptr);
    // On a line of someone else's (the line of instruments'), which keeps its port and cancel.
    BatchRunner(BatchLink link, Line& line);
    ~BatchRunner();

    BatchResult Save(const std::filesystem::path& file);
    // Writes as "Запись" does, reads the instrument back and compares. A write whose outcome is
    // not known is read back as well, and ends with NotKnown, saying what the read found.
    BatchResult Write(const std::filesystem::path& file);
    // Ok when the instrument holds what the file would write, else Different with the differences.
    BatchResult Compare(const std::filesystem::path& file);

private:
    struct Run;
    static BatchResult NotKnown(Run& run, const Outcome& written, const OpenedConfiguration& opened);
    BatchLink link_;
    std::unique_ptr<SerialDevice> device_;
    Line* line_ = nullptr;
};

}  // namespace vok
