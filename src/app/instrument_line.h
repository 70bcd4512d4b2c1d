// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The instruments of one RS-485 line and the operations that run on a selection of them, one
// instrument after another and one exchange at a time on the line's one port: read and save,
// compare with the reference, write the reference (read back and verified), give a factory-fresh
// instrument its address, and measure all of them in turn.
//
// Each instrument's save, compare and write is exactly the batch runner's (batch_runner.h), over
// the line's device: the same connection, the same checks before anything is sent, the same
// result line, so that the panel, `--line` and one `--address` run say the same. The line's
// cancel ends the exchange under way at once (its instrument is "cancelled") and the rest of the
// run is not started. Nothing is sent that the operation does not need: no version read, no poll
// the operator did not ask for.
//
// The blocking part of every instrument's step runs on the runner given (the panel's line thread);
// `changed` is told, on the caller's thread, whenever an instrument's row has changed.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/device_scan.h"
#include "app/line_plan.h"
#include "link/exchange_runner.h"
#include "link/serial_device.h"
#include "modbus/line.h"
#include "params/instrument.h"
#include "store/line_file.h"
#include "view/silent_view.h"

namespace vok {

enum class InstrumentState {
    None,       // nothing has run on it yet
    Running,    // its step is under way
    Done,       // the last operation worked
    Different,  // compared: it holds something else than its reference
    Failed,     // the last operation failed (result says why)
    Cancelled,  // the operator's cancel ended its step
    Skipped,    // the run ended before its turn
};

// The state column's text: "готово", "отличается", "сбой", ...
std::string StateText(InstrumentState state);

struct LineInstrument {
    PlannedInstrument plan;
    std::string firmware;  // "v.01.91.0003" once an operation has read it
    InstrumentState state = InstrumentState::None;
    int status = 0;                    // exit status of its last operation (exit_status::)
    std::string result;                // the result line of its last operation
    std::vector<std::string> details;  // differences, limited values, ... in the batch's words
    std::string value;                 // the last measured value as the display shows it
    std::string unit;
    uint64_t polls = 0;  // since measuring started
    uint64_t failedPolls = 0;
    std::filesystem::path saved;  // the file the last read-and-save wrote
};

// Whether a failure ends the run or the next instrument is taken.
enum class OnFailure { GoOn, Stop };

class InstrumentLine {
public:
    // device null: the platform's serial back-end (or a tcp:// device server, by the port's name).
    explicit InstrumentLine(std::unique_ptr<SerialDevice> device = nullptr);
    ~InstrumentLine();
    InstrumentLine(const InstrumentLine&) = delete;
    InstrumentLine& operator=(const InstrumentLine&) = delete;

    std::string port;            // the serial device or tcp://HOST:PORT
    bool shortTimeouts = false;  // the COM port's test time-outs (the tests' silent instruments)
    std::filesystem::path file;  // the line file, whose folder relative references start from
    std::vector<LineInstrument> instruments;

    void SetPlan(const LinePlan& plan);
    // The scan's finds as rows of the table: one at an address the table has already is left
    // out. How many were added, and how many answered at the factory's address and speed.
    struct TakenFinds {
        int added = 0;
        int seenAtOne = 0;
    };
    TakenFinds AddFound(const std::vector<DeviceScan::Found>& found);
    LinePlan Plan() const;

    // Where the blocking parts run; null: in place.
    void SetRunner(ExchangeRunner* runner) { runner_ = runner; }
    // Any thread: the exchange under way ends, and the run with it.
    void Cancel() { line_.Cancel(); }
    bool Running() const { return running_; }
    // Any thread: how far the step of the instrument under way is, 0..99, by its requests sent.
    int StepPercent() const;
    std::function<void(std::size_t index)> changed;

    // Each operation returns the worst (highest) exit status of the instruments it ran on.
    // One file per instrument in folder (made when missing), named by SavedFileName.
    int Save(const std::vector<std::size_t>& selected, const std::filesystem::path& folder,
             OnFailure onFailure = OnFailure::GoOn);
    // With each instrument's own reference, or with `reference` for all when it is given.
    int Compare(const std::vector<std::size_t>& selected, const std::filesystem::path& reference = {},
                OnFailure onFailure = OnFailure::GoOn);
    int Write(const std::vector<std::size_t>& selected, const std::filesystem::path& reference = {},
              OnFailure onFailure = OnFailure::Stop);

    // A factory-fresh instrument (address 1, 19200 bit/s) gets address and speedIndex: connected
    // and read at 1 / 19200, written with the new address and speed, then found there and added
    // to the table, or a row at address 1 (the scan's find of it) moved there (the result says
    // what happened; the status as the batch's). Refused, with nothing sent, when seenAtOne > 1
    // (the scan heard more than one instrument at address 1), when the address is in the table
    // already or is 1 itself.
    struct NewAddress {
        int status = 0;
        std::string result;
    };
    NewAddress GiveAddress(uint8_t address, int speedIndex, const std::string& tag, int seenAtOne);

    // Measuring: Start connects to every selected instrument and reads its configuration (the
    // unit and the scale of its values); false when none could be read. Each Round polls every
    // one of them once, in turn, and writes a CSV line when a recording runs. Stop ends it.
    bool StartMeasuring(const std::vector<std::size_t>& selected);
    void MeasureRound();
    void StopMeasuring();
    bool Measuring() const { return !measured_.empty(); }
    // One column per instrument measured; started after StartMeasuring. False with the reason.
    bool StartRecording(const std::string& csvPath, std::string& problem);
    // The recording broke off (a full disk, a closed pipe): why; empty while it is well.
    const std::string& RecordingError() const { return csvError_; }
    uint64_t Rounds() const { return rounds_; }
    uint64_t FailedPolls() const { return failedPolls_; }
    // The clock of the CSV times (tests).
    std::function<std::chrono::system_clock::time_point()> now;

private:
    struct Measured {
        std::size_t index;
        TInstrument record;  // its configuration as read: the unit and the scale of its values
    };
    struct Step;

    // requests: how many one instrument's step sends, for StepPercent.
    template <class Each>
    int RunOn(const std::vector<std::size_t>& selected, OnFailure onFailure, uint32_t requests, Each&& each);
    void Blocking(const std::function<void()>& job);
    void Changed(std::size_t index);
    // Listens on the line until the answer to a request a cancel abandoned can no longer come.
    void Settle(int speedIndex);
    struct OwnSession;
    OwnSession& Own();
    std::filesystem::path ReferenceOf(const LineInstrument& in, const std::filesystem::path& given) const;

    std::atomic<uint32_t> requestsSent_{0};  // before line_, whose device counts into it
    SilentView lineLog_;                     // the traffic log, which no one shows
    // The one line every instrument is talked to on: one port, one master, one cancel.
    Line line_;
    ExchangeRunner inPlace_;
    ExchangeRunner* runner_ = nullptr;
    bool running_ = false;
    bool stopAfterRound_ = false;  // a stop asked while a round polls ends it once it is over
    std::atomic<uint32_t> stepRequests_{0};
    // The line's own session, for what the batch runner does not do (the new address, measuring).
    std::unique_ptr<OwnSession> own_;
    std::vector<Measured> measured_;
    LineFile csv_;
    std::string csvError_;
    uint64_t rounds_ = 0;
    uint64_t failedPolls_ = 0;
};

}  // namespace vok
