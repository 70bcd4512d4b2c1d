// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "app/session.h"

#include "link/tcp_device.h"

namespace vok {

namespace {

// Builds a session either on a line it makes and owns or on one lent to it, and passes the
// operator's commands to the parts that share that line, the record and the shown instrument. A
// null device is replaced by the platform's serial one. Both public constructors end in the
// private one, which connects the callbacks between the parts. Commands run inside During, so that
// Running can tell what is under way.
std::unique_ptr<SerialDevice> DeviceOrPlatform(std::unique_ptr<SerialDevice> device) {
    return device ? std::move(device) : MakeLineDevice(MakePlatformSerialDevice());
}

}  // namespace

// The beep callback keeps a reference to window, which must therefore outlive the line made here.
Session::Session(TInstrument& record, Controls& window, LogSink& log, std::unique_ptr<SerialDevice> device,
                 const bool& trafficLog)
    : Session(record, window,
              std::make_unique<Line>(DeviceOrPlatform(std::move(device)), log, trafficLog,
                                     [&window] { window.beep(); }),
              nullptr) {}

Session::Session(TInstrument& record, Controls& window, Line& onLine)
    : Session(record, window, nullptr, &onLine) {}

// Exactly one of own and onLine must be set: with onLine null, line is bound to *ownLine_. Members
// are built in the order of their declaration, and later ones take references to earlier ones.
Session::Session(TInstrument& record, Controls& window, std::unique_ptr<Line> own, Line* onLine)
    : instrument(record),
      view(window),
      ownLine_(std::move(own)),
      line(onLine != nullptr ? *onLine : *ownLine_),
      port(line.port),
      master(line.master),
      refresh(record, window, shown.address, shown.speedIndex),
      connection(port, master, record, window, refresh, shown),
      transfer(master, record, window, refresh, shown),
      measurement(master, record, window, connection, transfer),
      devices(master, window, refresh, connection, shown),
      linkTest(port, master, record, window, connection, refresh),
      portListing(connection, window),
      scan(port, master, record, window, connection, portListing, devices, refresh) {
    // Set in the body because measurement is built after connection.
    connection.Disconnecting = [this] { measurement.StopMeasurement(); };
    measurement.SetCancel(&port.Cancel());
    TakeLine();
}

Session::~Session() {
    if (ownLine_) return;
    // A borrowed line can outlive the session, so the callback that captures this is removed
    // before the port is closed.
    master.SetDeviceGone({});
    if (port.IsOpen()) port.CloseCom();
}

void Session::TakeLine() {
    master.SetDeviceGone([this] { connection.DeviceGone(); });
}

Activity Session::Running() const {
    // An exchange started through During hides the longer-lived states: a read begun while
    // stMeasuring is set is told as Reading.
    if (exchange_ != Activity::Idle) return exchange_;
    if (scan.Running()) return Activity::Scan;
    if (shown.HasState(stLinkTest)) return Activity::LinkTest;
    if (shown.HasState(stMeasuring)) return Activity::Measuring;
    return Activity::Idle;
}

void Session::ChoosePortEntry(int entry) { portListing.Choose(entry); }
void Session::ChooseAddress(uint8_t address) { devices.SelectDeviceAddress(address); }

void Session::ChooseSpeed(int speedIndex) {
    shown.speedIndex = speedIndex;
    connection.Disconnect();
}

void Session::ShowSpeed(int speedIndex) { refresh.ShowSpeed(speedIndex); }

Outcome Session::Connect() {
    if (connection.Holds(connection.Selected())) return {};
    return During(Activity::Connecting,
                  [this] { return connection.Connect(connection.Selected(), true, true); });
}

bool Session::ToggleConnection() {
    return During(Activity::Connecting,
                  [this] { return connection.ToggleConnection(connection.Selected(), true, true); });
}

Outcome Session::ReadConfiguration() {
    return During(Activity::Reading, [this] { return transfer.ReadConfiguration(); });
}

Outcome Session::WriteConfiguration(int source) {
    return During(Activity::Writing, [this, source] { return transfer.WriteConfiguration(source); });
}

Outcome Session::FindOut() {
    const auto& pending = transfer.Pending();
    // A write that moves the instrument is still looked into as long as its commit was not sent.
    if (!pending || port.Cancelled() || (pending->moves && pending->commitSent)) return {};
    return During(Activity::Reading, [this] {
        if (!Connected()) {
            // The line went away with the answer: the next connection's read tells.
            const Outcome later = OutcomeOf(Result::ReadBackFailed);
            connection.ReportLine(OutcomeText(later));
            return later;
        }
        // The wait comes before the read, or the late answer to the write could be taken for the
        // read's own.
        master.AwaitLateAnswer(LateAnswerQuiet);
        return transfer.CheckWrite();
    });
}

}  // namespace vok
