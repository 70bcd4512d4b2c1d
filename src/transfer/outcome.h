// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// What an operation of the core came to, as one typed value, and its Russian texts in one place:
// the report line's wording for the window and the command line's sentence for the batch actions.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "link/serial_device.h"

namespace vok {

enum class Result {
    Done,
    NotConnected,  // a request of a transfer or a poll went unanswered
    DeviceGone,    // the device went away in the middle of an exchange
    NoInstrument,  // the port opened, no instrument answered there
    OldFirmware,   // an instrument answered with a version below the minimum
    PortMissing,   // the port could not be opened: the reasons of OpenFailure
    PortBusy,
    PortNoPermission,
    PortNotSerial,
    PortNotOpened,  // any other reason, named by the device's own text
    WriteFailed,    // a request of a configuration write was not taken
    EchoMismatch,   // a write was answered with the echo of another (failure: how it differs)
    BufferEmpty,    // a full-image write found nothing to send
    NotRead,        // a write or comparison of ED, which no complete read or file filled
    ReadRefused,    // all blocks came but did not fit the line (failure: which block and why)
    Cancelled,      // the operator cancelled a waiting exchange
    // A request went out and no answer that counts came back (a time-out, a cancel after the
    // send, the line lost, an answer refused): whether the instrument carried it out is not known.
    PasswordUnknown,
    RangeUnknown,   // a range of a configuration write (count: 1 or 2)
    CommitUnknown,  // the commit after both ranges were taken
    RestartUnknown,
    FactoryUnknown,  // the factory write's commit: where the instrument is (failure: its own place)
    // A configuration write stopped after `count` ranges were taken, before the next went out.
    WriteCut,
    AnswerRefused,  // an answer from another address, or twice (failure: what was wrong)
    // What the read after a write whose outcome was not known found in the instrument.
    HoldsNew,
    HoldsNewUncommitted,  // the new values, but the commit never went out
    HoldsOld,
    HoldsNeither,     // count: the bytes written that the instrument holds otherwise
    ReadBackFailed,   // the read did not come whole: still not known
    FactoryNotFound,  // after a factory write, neither place answered (failure: its own place)
    // A measurement run without the window (app/measure_run.h); device: the port's device.
    InstrumentNotFound,  // the port did not open or no instrument answered: one line for both
    PollsFailed,         // some polls went unanswered (failedPolls of polls), each with its line
    MeasureNotStarted,   // the configuration read broke off: without the unit no poll is made
    CsvNotWritten,       // the CSV file could not be created or written (failure: why, may be empty)
    OutputClosed,        // "--csv -": standard output takes no more lines
    LineLost,            // the line went away during the run, which ended there
    // Files (file: its path, failure: why, as the store says it).
    FileNotOpened,      // a configuration file could not be read or used
    FileNotSaved,       // a configuration file could not be written
    FileNotCreated,     // a recording's file (the CSV, the log) could not be created
    RecordingBrokeOff,  // the CSV recording of a measurement stopped at a failed write
    LogBrokeOff,        // the log's recording stopped at a failed write
    RecoveryNotKept,    // a write's recovery file could not be kept (file: the recovery folder)
    RecoveryRefused,    // the recovery folder is not the user's own (file: the folder)
};

struct Outcome {
    Result result = Result::Done;
    uint8_t port = 0;     // the port number the operation ran on
    std::string device;   // its device, as the port table names it
    std::string failure;  // PortNotOpened: the device's own text of why; EchoMismatch, ReadRefused:
                          // what did not fit; the files' results: why, when it is known
    int32_t version = 0;  // OldFirmware: the version read
    int count = 0;        // RangeUnknown, WriteCut: the range; HoldsNeither: the bytes that differ
    std::string file;     // the files' results: the file's path (UTF-8)
    uint64_t polls = 0;   // PollsFailed: the polls made and those unanswered
    uint64_t failedPolls = 0;

    bool Ok() const { return result == Result::Done; }
    // A request went out unanswered: the operation may have been carried out, in part or whole.
    bool Unknown() const {
        return result == Result::PasswordUnknown || result == Result::RangeUnknown ||
               result == Result::CommitUnknown || result == Result::RestartUnknown ||
               result == Result::FactoryUnknown;
    }
    explicit operator bool() const { return Ok(); }
};

inline Outcome OutcomeOf(Result result) {
    Outcome outcome;
    outcome.result = result;
    return outcome;
}

// A file's failure: file as its UTF-8 path, failure the store's why.
inline Outcome FileOutcome(Result result, std::string file, std::string failure) {
    Outcome outcome = OutcomeOf(result);
    outcome.file = std::move(file);
    outcome.failure = std::move(failure);
    return outcome;
}

// The result of a failed opening of the port.
Result ResultOfOpenFailure(OpenFailure failure);

// How a text is put: the report line of the window, or one line of the command line's standard
// error, which names the device by its path and says where the instrument was looked for.
enum class Wording { ReportLine, CommandLine };

// The Russian text of an outcome; for the command line `where` is "на /dev/ttyUSB0 (адрес 1,
// 19200 бит/с)". Done has no text.
std::string OutcomeText(const Outcome& outcome, Wording wording = Wording::ReportLine,
                        const std::string& where = {});
inline std::string OutcomeText(Result result) { return OutcomeText(OutcomeOf(result)); }

// The report line of a write or comparison refused because ED is not a configuration the
// instrument sent whole (nor one opened from a file): the text of Result::NotRead.
extern const char* const NotRead;

// The lowest firmware version the program works with: 1.80.0082 (major << 24 | minor << 16 |
// build); an older one is refused with OldFirmwareBox.
inline constexpr int32_t MinVersion = 0x01500052;

// The message box of a refused version.
inline constexpr const char* OldFirmwareBox = "Программа не работает с приборами версии менее 1.80.0050";

// "v.01.91.0003" for version 0x015B0003, as the files and the command line name it.
std::string VersionText(int32_t version);

}  // namespace vok
