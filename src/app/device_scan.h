// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Finding an instrument whose address or speed is not known: the scan dialog tries one address
// at one speed per tick of its timer ScanTimer, with the version read of a connection attempt and
// the link test's short time-outs, so that a missing answer costs about a tenth of a second and
// the window goes on between the steps. The first instrument whose version is accepted ends the
// scan and becomes the operator's pick of port, address and speed; a refused version is reported
// and the scan goes on. The scan only reads: nothing is written to any instrument.
//
// The dialog owns no port: its controls (ScanPort, the speed boxes, ScanFrom, ScanTo,
// ScanProgress, ScanState, ScanStart, ScanStop, ScanConnect) are written by name like the main
// window's, and each of its events comes here; "Пуск" brings what the operator set as a ScanPlan.
#pragma once

#include <array>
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
};

class DeviceScan {
public:
    DeviceScan(ComPort& port, ModbusMaster& master, TInstrument& instrument, Controls& controls,
               Connection& connection, PortListing& ports, DeviceServices& devices, FormRefresh& refresh);

    // The dialog is about to open: the port list is taken again and the dialog shows it. False
    // (the dialog stays shut) while an instrument is connected or the link test runs.
    bool Open();
    void Start(const ScanPlan& plan);  // "Пуск"
    void Stop();                       // "Стоп"
    void Step();                       // a tick of ScanTimer
    void Close();                      // a running scan stops with the dialog

    bool Running() const { return running_; }
    struct Found {
        uint8_t address;
        int speedIndex;
        uint8_t port;
    };
    // The instrument the last scan found, until the next start.
    const std::optional<Found>& Result() const { return found_; }

private:
    bool PortFree() const;
    Outcome OpenAt(int speedIndex);
    void TryNext();
    void Accept(uint8_t address, int speedIndex);
    void Finish(const std::string& state);
    void SetRunningLook(bool running);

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
    int portItem_ = -1;  // the entry of ScanPort (and SetCom) the scan runs on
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
    std::optional<Found> found_;
};

}  // namespace vok
