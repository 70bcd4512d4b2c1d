// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// One instrument on its line, without any window: the line (modbus/line.h: the port, the master,
// the cancel), the instrument the view shows (its address and speed as chosen), the connection, and
// what runs for it (a connection attempt, a read, a write, measurement, the link test or the
// scan), with typed operations whose results are Outcomes.
//
// The session owns this state and writes what changes into its view; it never reads the view
// back. The window hands it the operator's choices as values (the port entry, the address, the
// speed index), the batch command line runs on a session of its own over a view that shows
// nothing (view/silent_view.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>

#include "app/connection.h"
#include "app/device_scan.h"
#include "app/device_services.h"
#include "app/link_test.h"
#include "app/measurement.h"
#include "app/port_listing.h"
#include "link/com_port.h"
#include "modbus/line.h"
#include "modbus/master.h"
#include "params/form_refresh.h"
#include "params/instrument.h"
#include "transfer/configuration_transfer.h"
#include "transfer/outcome.h"
#include "view/controls.h"
#include "view/log_sink.h"

namespace vok {

// What runs on the line; one thing at a time.
enum class Activity { Idle, Connecting, Reading, Writing, Measuring, LinkTest, Scan };

inline constexpr bool NoTrafficLog = false;
inline constexpr int FactorySpeedIndex = 3;  // "19200"
// How long the line must stay quiet after a request that went unanswered before the next one,
// so that its late answer is not taken for another's.
inline constexpr std::chrono::milliseconds LateAnswerQuiet{1000};

class Session {
public:
    // device null: the platform's serial back-end. trafficLog: the service mode's switch of the
    // traffic log, read at every request.
    Session(TInstrument& instrument, Controls& view, LogSink& log, std::unique_ptr<SerialDevice> device,
            const bool& trafficLog = NoTrafficLog);
    // On a line of someone else's (the line of instruments'): its port, master and cancel.
    Session(TInstrument& instrument, Controls& view, Line& line);
    // On a line of someone else's, the session lets the port go when it ends, as one on its own
    // line does.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The line as chosen: the port number (0 = none), the instrument's address and the index of
    // the line speed in SpeedTable (-1: none chosen, which opens at 19200 bit/s).
    uint8_t Port() const { return connection.SelectedPort; }
    uint8_t Address() const { return shown.address; }
    int SpeedIndex() const { return shown.speedIndex; }
    bool Connected() const { return shown.HasState(stConnected); }
    Activity Running() const;

    // The operator's choices. A new address or speed ends the connection; the port can only be
    // chosen while none is connected.
    void ChoosePortEntry(int entry);  // the entry of the port list, -1 none
    void ChooseAddress(uint8_t address);
    void ChooseSpeed(int speedIndex);
    // The speed shown without a choice of the operator's (the factory speed after a factory write,
    // the speed a scan found): nothing else changes.
    void ShowSpeed(int speedIndex);

    // Searches the chosen port at the chosen address and speed and checks the version; Done once
    // connected (or when connected there already). Without a port nothing happens (NoInstrument).
    Outcome Connect();
    // "Подключить": the instrument connected on the chosen port is disconnected, else the port is
    // searched; true once connected.
    bool ToggleConnection();
    Outcome ReadConfiguration();
    Outcome WriteConfiguration(int source);
    // After a write whose outcome is not known, once the line may run (no cancel standing): the
    // late answer waited out, then the read that finds out what the instrument holds
    // (ConfigurationTransfer::CheckWrite). Done when nothing is pending, the cancel stands, or the
    // write's commit may have moved the instrument (the factory write looks for it itself).
    Outcome FindOut();

    // The line reports to this session when its device has gone: the session that talks on it
    // now (each session takes its line when made).
    void TakeLine();

    // Runs an exchange as `activity`: Running() tells it while it runs.
    template <class Exchange>
    auto During(Activity activity, Exchange&& exchange) {
        const Activity before = exchange_;
        exchange_ = activity;
        struct Restore {
            Activity& at;
            Activity before;
            ~Restore() { at = before; }
        } restore{exchange_, before};
        return std::forward<Exchange>(exchange)();
    }

    TInstrument& instrument;
    Controls& view;
    // The instrument the view shows: where the requests go and the speed the port opens at.
    Instrument shown;

private:
    // own: the line the session made for itself; onLine: one of someone else's instead.
    Session(TInstrument& instrument, Controls& view, std::unique_ptr<Line> own, Line* onLine);

    std::unique_ptr<Line> ownLine_;  // before line, which may refer to it

public:
    Line& line;
    // The line's parts, by the names the operations and the tests know them by.
    ComPort& port;
    ModbusMaster& master;
    FormRefresh refresh;
    Connection connection;
    ConfigurationTransfer transfer;
    Measurement measurement;
    DeviceServices devices;
    LinkTest linkTest;
    PortListing portListing;
    DeviceScan scan;

private:
    Activity exchange_ = Activity::Idle;
};

}  // namespace vok
