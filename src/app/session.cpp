// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "app/session.h"

#include "link/tcp_device.h"
#include "view/report_line.h"

namespace vok {

namespace {

std::unique_ptr<SerialDevice> DeviceOrPlatform(std::unique_ptr<SerialDevice> device) {
    return device ? std::move(device) : MakeLineDevice(MakePlatformSerialDevice());
}

}  // namespace

Session::Session(TInstrument& record, Controls& shown, LogSink& log, std::unique_ptr<SerialDevice> device,
                 const bool& trafficLog)
    : instrument(record),
      view(shown),
      port(
          DeviceOrPlatform(std::move(device)), [this] { return speedIndex_; }, [&shown] { shown.beep(); }),
      master(port, log, trafficLog),
      refresh(record, shown, master.DeviceAddress, speedIndex_),
      connection(port, master, record, shown, refresh),
      transfer(master, record, shown, refresh),
      measurement(master, record, shown, connection, transfer),
      devices(master, shown, refresh, connection),
      linkTest(port, master, record, shown, connection, refresh),
      portListing(connection, shown),
      scan(port, master, record, shown, connection, portListing, devices, refresh) {
    connection.Disconnecting = [this] { measurement.StopMeasurement(); };
    measurement.SetCancel(&port.Cancel());
    master.SetDeviceGone([this] { connection.DeviceGone(); });
    // The answer of a cancelled request, waited out before the next one was sent.
    port.LateAnswer = [this, &log](const std::vector<uint8_t>& bytes) {
        if (master.TrafficLog()) master.LogFrame(bytes.data(), static_cast<int>(bytes.size()), true);
        log.appendLine(FormatLine("Поздний ответ отменённого запроса отброшен: %u байт",
                                  static_cast<unsigned>(bytes.size())));
    };
}

Activity Session::Running() const {
    if (exchange_ != Activity::Idle) return exchange_;
    if (scan.Running()) return Activity::Scan;
    if (instrument.HasState(stLinkTest)) return Activity::LinkTest;
    if (instrument.HasState(stMeasuring)) return Activity::Measuring;
    return Activity::Idle;
}

void Session::ChoosePortEntry(int entry) { portListing.Choose(entry); }
void Session::ChooseAddress(uint8_t address) { devices.SelectDeviceAddress(address); }

void Session::ChooseSpeed(int speedIndex) {
    speedIndex_ = speedIndex;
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
    if (!pending || port.Cancelled() || (pending->moves && pending->commitSent)) return {};
    return During(Activity::Reading, [this] {
        if (!Connected()) {
            // The line went away with the answer: the next connection's read tells.
            const Outcome later = OutcomeOf(Result::ReadBackFailed);
            connection.ReportLine(OutcomeText(later));
            return later;
        }
        master.AwaitLateAnswer(LateAnswerQuiet);
        return transfer.CheckWrite();
    });
}

}  // namespace vok
