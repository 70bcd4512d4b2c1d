// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Finding the instruments of a line whose addresses or speeds are not known: the scan dialog asks
// one address at one speed per tick of its timer ScanTimer, with the version read of a connection
// attempt and the link test's short time-outs, so that a missing answer costs about a tenth of a
// second and the window goes on between the steps. Every byte that comes while the port is open
// is heard: an answer names its own address, so one that comes late, while a later address is
// asked, still counts for the instrument that sent it (listed as answering slowly, with its
// delay). Each instrument whose version is accepted is listed in ScanFound and the search goes on
// to the end of the range; a refused version is reported. After the last address at a speed the
// line is listened to until it has been quiet for the normal reply time-out, so a late answer is
// neither lost nor ever taken for the answer to a later request. "Стоп" keeps the place, and
// "Пуск" goes on from it; "Сначала" begins again. The scan only reads: nothing is written to any
// instrument.
//
// The dialog owns no port: its controls (ScanPort, the speed boxes, ScanFrom, ScanTo,
// ScanProgress, ScanState, ScanFound, ScanStart, ScanRestart, ScanStop, ScanConnect) are written
// by name like the main window's, and each of its events comes here; "Пуск" brings what the
// operator set as a ScanPlan.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/connection.h"
#include "app/device_services.h"
#include "app/port_listing.h"
#include "link/com_port.h"
#include "modbus/master.h"
#include "params/form_refresh.h"
#include "params/instrument.h"
#include "transfer/outcome.h"
#include "view/controls.h"

namespace vok {

// The speeds (indices of DevSpd) in the order they are tried: the factory speed first, then the
// others from the most used; the slow ones, which cost the most per address, last.
inline constexpr std::array<int, 7> ScanSpeedOrder{3, 2, 4, 5, 6, 1, 0};

// The dialog's check box of a speed index: "ScanSpeed19200".
std::string ScanSpeedBox(int speedIndex);

inline constexpr int ScanFirstAddress = 1;
inline constexpr int ScanLastAddress = 255;

// What the operator set in the dialog: the entry of ScanPort (the entries of SetCom), the speed
// indices ticked, in any order, and the addresses from and to (either way round; limited to
// 1..255).
struct ScanPlan {
    int portEntry = -1;
    std::vector<int> speeds;
    int from = ScanFirstAddress;
    int to = ScanLastAddress;
    bool operator==(const ScanPlan&) const = default;
};

// How long the line must have been quiet, after the last request and the last byte, before it is
// left: the normal time-out of a version read's nine-byte reply, 100 x 9 + 5000 ms (a line that
// never goes quiet is left twice that long after the last request).
inline constexpr std::chrono::milliseconds ScanQuiet{5900};
// An answer later than the short time-out (5 x 9 + 50 ms) is listed as slow.
inline constexpr std::chrono::milliseconds ScanShortWait{95};

class DeviceScan {
public:
    DeviceScan(ComPort& port, ModbusMaster& master, TInstrument& instrument, Controls& controls,
               Connection& connection, PortListing& ports, DeviceServices& devices, FormRefresh& refresh);

    // The dialog is about to open: the port list is taken again and the dialog shows it. False
    // (the dialog stays shut) while an instrument is connected or the link test runs.
    bool Open();
    // "Пуск": after "Стоп" with the same plan it goes on where the scan stopped, else it begins.
    void Start(const ScanPlan& plan);
    void Restart(const ScanPlan& plan);  // "Сначала"
    void Stop();                         // "Стоп"
    void Step();                         // a tick of ScanTimer
    void Close();                        // a running scan stops with the dialog

    bool Running() const { return running_; }
    bool Resumable() const { return resumable_; }
    std::size_t Asked() const { return done_; }  // requests made since the scan began
    struct Found {
        uint8_t address;
        int speedIndex;
        uint8_t port;
        std::array<uint8_t, 4> version;  // the four bytes as they came
        int delayMs;                     // from its request to the end of its answer
        bool slow;                       // answered after the short time-out
        std::string device;              // what the port's entry opens

        // The instrument found: where it answers.
        Instrument Where() const { return {address, speedIndex}; }
        int32_t Version() const {
            return static_cast<int32_t>(version[0] << 24 | version[1] << 16 | version[2] << 8 | version[3]);
        }
    };
    // The instruments found since the scan began, in the order they answered (ScanFound's rows).
    const std::vector<Found>& FoundList() const { return found_; }
    // The row of ScanFound the operator picked becomes the port, address and speed, as the
    // operator's own picks would; false when there is no such row. Before it returns the line
    // has been quiet for ScanQuiet since the scan's last request, so that no late answer can
    // reach the connection (a cancel ends the wait: false).
    bool Pick(int row);

private:
    bool PortFree() const;
    Outcome OpenAt(int speedIndex);
    void TryNext();
    void NextSpeed();
    // Takes the answers whole in heard_; the bytes of an unfinished one stay.
    void TakeAnswers();
    bool AnswerAt(std::size_t at) const;
    bool AnswerOf(uint8_t address) const;
    void Heard(uint8_t address, const std::array<uint8_t, 4>& version, int delayMs);
    void ShowFound();
    void Finish(const std::string& state);
    void SetRunningLook(bool running);
    // "Пуск" after "Стоп": the port was closed with answers still due; their addresses are asked again.
    void AskAgainWhatWasDue();
    std::string Place() const;
    std::chrono::steady_clock::time_point QuietAt() const;

    ComPort& port_;
    ModbusMaster& master_;
    TInstrument& instrument_;
    Controls& controls_;
    Connection& connection_;
    PortListing& ports_;
    DeviceServices& devices_;
    FormRefresh& refresh_;

    bool running_ = false;
    uint8_t portNumber_ = 0;
    std::string portDevice_;  // what opens: the entry's own device, whatever its number
    int portItem_ = -1;       // the entry of ScanPort (and SetCom) the scan runs on
    std::vector<int> speeds_;
    int from_ = ScanFirstAddress;
    int to_ = ScanLastAddress;
    std::size_t speedAt_ = 0;  // the next step: speeds_[speedAt_] at address_
    int address_ = ScanFirstAddress;
    int openSpeed_ = -1;   // the speed index the port is open at, -1 while closed
    int lastAddress_ = 0;  // the step made last
    int lastSpeed_ = 0;
    std::size_t done_ = 0;
    std::size_t total_ = 0;
    std::vector<Found> found_;

    ScanPlan plan_;               // the plan of the scan that runs or stopped
    bool resumable_ = false;      // stopped before its end: "Пуск" goes on
    bool settling_ = false;       // the last address at this speed is asked: listening to the line
    std::vector<uint8_t> heard_;  // bytes heard, not yet a whole answer
    std::vector<std::chrono::steady_clock::time_point> heardAt_;  // when each came
    // When the request of each address at the open speed left the wire; none: not asked.
    std::array<std::optional<std::chrono::steady_clock::time_point>, 256> askedAt_{};
    std::chrono::steady_clock::time_point lastHeard_{};  // the last request's end or byte heard
    std::chrono::steady_clock::time_point lastAsked_{};  // the last request's end
    std::chrono::steady_clock::time_point stoppedAt_{};  // "Стоп"
};

}  // namespace vok
