// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Making and ending the connection with the instrument: the port table, the report line, the
// version check and the two looks of the connection controls.
//
// One attempt tries the chosen port (SelectedPort) at the instrument's address and speed, with one version
// read and no retry.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "link/com_port.h"
#include "link/port_entry.h"  // PortEntry, for the shell
#include "modbus/master.h"
#include "params/form_refresh.h"
#include "params/instrument.h"
#include "transfer/outcome.h"
#include "view/controls.h"
#include "view/report_line.h"

namespace vok {

class Connection {
public:
    // target: the instrument the requests go to.
    Connection(ComPort& port, ModbusMaster& master, TInstrument& instrument, Controls& controls,
               FormRefresh& refresh, Instrument& target);

    // The address the requests go to.
    uint8_t Address() const { return target_.address; }
    // The instrument, with its state: connected, read, measured, under the link test.
    Instrument& Target() { return target_; }
    const Instrument& Target() const { return target_; }
    // The speed the port opens at: the instrument's.
    uint32_t LineSpeed() const { return SpeedOfIndex(target_.speedIndex); }

    // The port chosen in the port list: the number it shows (0 = none) and its device, which is
    // what opens.
    uint8_t SelectedPort = 1;
    std::string SelectedDevice;
    LinePort Selected() const { return {SelectedPort, SelectedDevice}; }
    // The port the instrument (or the link test) holds; number 0 when none.
    LinePort Held() const;
    bool Holds(const LinePort& port) const { return port.number != 0 && port == Held(); }
    // Called after every connection made, before its configuration is read.
    std::function<void()> Connected;
    // Called first in every disconnection, while the instrument's flags still stand: the session
    // stops measuring here.
    std::function<void()> Disconnecting;

    void ReportLine(std::string_view text);

    // Disconnects when port is the one connected, else connects there; true once connected.
    bool ToggleConnection(const LinePort& port, bool reportSuccess, bool reportAbsence);
    // One attempt on port, closing any other port first: Done once connected; else why not
    // (NoInstrument for port 0, a port failure, NoInstrument or OldFirmware).
    Outcome Connect(const LinePort& port, bool reportSuccess, bool reportAbsence);
    // The version read on the open port: Done, NoInstrument or OldFirmware (with its version).
    Outcome Identify();
    void ShowConnected();
    void Disconnect();
    // After a failed PrepareCom: a report line naming the device and why it could not be opened.
    Outcome ReportOpenFailure(const LinePort& port);
    // The device went away in the middle of an exchange: reported, then the connection (or the
    // link test) ends as Disconnect ends it and the port is closed, so that one press of
    // "Подключить" connects anew. The images stay as they are. The request that found it goes on
    // to its own failure report.
    void DeviceGone();

private:
    ComPort& port_;
    ModbusMaster& master_;
    TInstrument& instrument_;
    Controls& controls_;
    FormRefresh& refresh_;
    Instrument& target_;
};

}  // namespace vok
