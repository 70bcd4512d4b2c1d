// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "app/configurator.h"

#include <utility>

#include "build_settings.h"
#include "params/dumps.h"
#include "transfer/calibration.h"
#include "view/questions.h"
#include "view/report_line.h"

namespace vok {

Configurator::Configurator(TInstrument& record, Controls& window, LogSink& log,
                           std::unique_ptr<SerialDevice> device)
    : instrument(record),
      controls(window),
      service(window),
      session(record, window, log, std::move(device), service.trafficLog),
      port(session.port),
      master(session.master),
      refresh(session.refresh),
      connection(session.connection),
      transfer(session.transfer),
      measurement(session.measurement),
      devices(session.devices),
      linkTest(session.linkTest),
      portListing(session.portListing),
      scan(session.scan),
      entry(record, window, refresh),
      files(record, window, master, refresh, transfer),
      measurementRecord(window, record),
      logRecording(window),
      log_(log) {
    transfer.Settled = [this] { files.Settle(); };
    transfer.WriteConfirmed = [this] { files.ConfirmWritten(); };
    measurement.SetObserver(&measurementRecord);
}

void Configurator::Start(const std::vector<PortEntry>& ports, const std::function<void()>& registerHotKeys) {
    instrument.InitDefaults();
    refresh.ShowAll(true);
    refresh.ShowInterface();
    refresh.HideUnusedChannels();
    if (registerHotKeys) registerHotKeys();
    portListing.ListPorts(ports);
    controls.setText("PswValue", settings::DefaultPassword);
    files.Settle();
}

// The hot keys are the window's to release; the core holds nothing that must be let go. While
// connected the edits can still be written on the way out; a write that fails keeps the window.
bool Configurator::MayClose() {
    if (!files.HasUnwrittenEdits()) return true;
    if (!session.shown.HasState(stConnected)) return AskLeaveUnwritten(controls);
    switch (AskWriteBeforeLeaving(controls)) {
        case BeforeLeaving::Write:
            return session.During(Activity::Writing, [this] {
                // A write not known to have gone through counts once the read shows it did.
                return files.WriteEdited() ||
                       (transfer.LastWriteUnknown() && session.FindOut().result == Result::HoldsNew);
            });
        case BeforeLeaving::Leave:
            return true;
        case BeforeLeaving::Stay:
            break;
    }
    return false;
}

void Configurator::ShowReportLine(std::string_view text) { ReportLine(controls, text); }

void Configurator::ClockTick(const std::tm& local) { controls.setText("RealTime", ClockLine(local)); }
void Configurator::HotKey(int id) {
    service.HotKey(id);
    // The copy of the log belongs to the service mode and ends with it.
    if (!service.trafficLog) logRecording.Stop();
}
void Configurator::ChoosePort(int portEntry) { session.ChoosePortEntry(portEntry); }

void Configurator::ToggleConnection() {
    // Without a port nothing happens; the latching button must not stay down as if connected.
    if (session.Port() == 0) controls.setDown("ConnectCom", false);
    if (session.ToggleConnection()) ReadAfterConnecting();
}

// The connection has replaced ED with the factory image of the instrument's layout: nothing the
// window held is left to lose, even when the read after it fails.
void Configurator::ReadAfterConnecting() {
    files.Settle();
    session.ReadConfiguration();
    readAfterConnectCancelled_ = port.Cancelled() && session.shown.HasState(stConnected);
}

void Configurator::ReadConfiguration() {
    if (files.MayReplaceEdits("Прочитать конфигурацию из прибора")) session.ReadConfiguration();
}
ConfigurationFiles::Comparison Configurator::CompareWithInstrument() {
    return session.During(Activity::Reading, [this] { return files.CompareWithInstrument(); });
}
void Configurator::WriteEdited() {
    session.During(Activity::Writing, [this] {
        if (!files.WriteEdited() && transfer.LastWriteUnknown()) FindOutNowOrAfterCancel();
    });
}

void Configurator::WriteFactoryConfiguration() {
    if (!AskWriteFactory(controls)) return;
    const Outcome written = session.WriteConfiguration(SourceFactory);
    if (written.result == Result::CommitUnknown) {
        // The commit went out unanswered: the instrument may have moved to the factory address
        // and speed, or stayed. It is looked for at both, once the line may run.
        factoryLook_ = OwnPlace{session.Address(), session.SpeedIndex()};
        Outcome unknown = OutcomeOf(Result::FactoryUnknown);
        unknown.failure = FormatLine("%d, %s бит/с", session.Address(), refresh.SpeedText().c_str());
        ReportLine(controls, OutcomeText(unknown));
        if (!port.Cancelled()) LookAfterFactoryWrite();
        return;
    }
    if (!written) {
        // An image the instrument did not take (or not all of it, uncommitted) leaves it at its
        // own address and speed: the window stays there with it, and a range that went out
        // unanswered is read back there.
        if (!written.Unknown()) {
            ReportLine(controls,
                       FormatLine("Заводские установки не записаны: прибор остаётся на адресе %d, %s бит/с",
                                  session.Address(), refresh.SpeedText().c_str()));
            return;
        }
        FindOutNowOrAfterCancel();
        return;
    }
    FollowToFactoryPlace();
}

// What a write whose outcome is not known left in the instrument: read back now, or once the
// operation the cancel ends has ended.
void Configurator::FindOutNowOrAfterCancel() {
    if (port.Cancelled()) {
        findOut_ = true;
    } else {
        session.FindOut();
    }
}

// The instrument takes its factory speed and address with the factory image; follow it there:
// release the port it holds and search it anew. True once connected there.
bool Configurator::FollowToFactoryPlace() {
    session.ShowSpeed(FactorySpeedIndex);
    devices.ResetDeviceAddress();
    if (instrument.GetPort() != 0) connection.ToggleConnection(connection.Held(), true, true);
    if (!session.ToggleConnection()) return false;
    ReadAfterConnecting();
    return true;
}

void Configurator::LookAfterFactoryWrite() {
    if (!factoryLook_) return;
    const OwnPlace own = *factoryLook_;
    factoryLook_.reset();
    session.During(Activity::Connecting, [&] {
        master.AwaitLateAnswer(LateAnswerQuiet);
        if (FollowToFactoryPlace() || port.Cancelled()) return;
        // Not at the factory place: back to its own, where it stays unless the commit was taken.
        session.ChooseSpeed(own.speedIndex);
        session.ShowSpeed(own.speedIndex);
        controls.setIndex("DevAdr", own.address - 1);
        session.ChooseAddress(own.address);
        if (session.ToggleConnection()) {
            ReadAfterConnecting();
            return;
        }
        if (port.Cancelled()) return;
        Outcome lost = OutcomeOf(Result::FactoryNotFound);
        lost.failure = FormatLine("%d, %s бит/с", own.address, refresh.SpeedText().c_str());
        ReportLine(controls, OutcomeText(lost));
    });
}

void Configurator::RestartInstrument() {
    session.During(Activity::Writing, [this] { transfer.ResetDevice(); });
}
void Configurator::StartMeasurement() {
    // The configuration is read first; measuring runs from then on.
    startingMeasurement_ = true;
    struct Started {
        bool& starting;
        ~Started() { starting = false; }
    } started{startingMeasurement_};
    session.During(Activity::Reading, [this] { measurement.StartClick(); });
}
void Configurator::StopMeasurement() { measurement.StopClick(); }
void Configurator::PollMeasurement() { measurement.TimReadMGRTimer(); }
void Configurator::ChooseItem(std::string_view list, int index) { refresh.SelMdChange(list, index); }
void Configurator::MarkBox(std::string_view box, bool checked) { refresh.CoolJunkClick(box, checked); }
void Configurator::EnterField(std::string_view field) { entry.InRlinEnter(field); }
void Configurator::FieldKey(std::string_view field, int key, std::string_view text) {
    entry.InRlinKeyDown(field, key, text);
}
void Configurator::LeaveField(std::string_view field, std::string_view text) {
    entry.InRlinExit(field, text);
}
void Configurator::ChooseAddress(uint8_t address) { session.ChooseAddress(address); }
void Configurator::ChooseSpeed(int speedIndex) { session.ChooseSpeed(speedIndex); }

void Configurator::WritePassword(std::string_view password) {
    // A text that is no number raises before this line, and the field keeps it.
    session.During(Activity::Writing, [this, password] { devices.WritePassword(password); });
    controls.setText("PswValue", settings::DefaultPassword);
}

void Configurator::SendCalibration(std::string_view button) {
    session.During(Activity::Writing, [this, button] { vok::SendCalibration(master, button); });
}
void Configurator::ReadServiceReply() {
    session.During(Activity::Reading, [this] { master.ReadServiceReply(); });
}
void Configurator::DumpInstrumentImage() { DumpImage(instrument.EE, log_); }
void Configurator::DumpEditedImage() { DumpImage(instrument.ED, log_); }
void Configurator::WriteFullImage() {
    session.During(Activity::Writing, [this] { transfer.WriteFullImage(SourceBuffer); });
}
void Configurator::ToggleLinkTest() {
    linkTest.ToggleLinkTest(connection.Selected());
    // The latching button shows whether the test runs, whatever state the click found it in.
    controls.setDown("TstCom", session.shown.HasState(stLinkTest));
}
void Configurator::LinkTestStep() { linkTest.LinkTestStep(); }
void Configurator::ClearLog() { master.ClearLog(); }

void Configurator::RefreshPorts() { portListing.Refresh(); }
void Configurator::EnterPort(std::string_view text) { portListing.Enter(text); }
bool Configurator::OpenScan() { return scan.Open(); }
void Configurator::StartScan(const ScanPlan& plan) { scan.Start(plan); }
void Configurator::StopScan() { scan.Stop(); }
void Configurator::ScanStep() { scan.Step(); }
void Configurator::CloseScan() { scan.Close(); }

void Configurator::RestartScan(const ScanPlan& plan) { scan.Restart(plan); }

void Configurator::ConnectFound(int row) {
    if (!scan.Pick(row)) return;
    // As a click of the latching button, which goes down before its handler runs.
    controls.setDown("ConnectCom", true);
    ToggleConnection();
}

void Configurator::CancelForStop() {
    // Only measuring, or the read that starts it, is stopped so; any other exchange goes on.
    if (!session.shown.HasState(stMeasuring) && !startingMeasurement_) return;
    stopAsked_ = true;
    CancelExchange();
}

bool Configurator::CancelReachesRun() const {
    return session.shown.HasState(stMeasuring) || session.shown.HasState(stLinkTest);
}

void Configurator::CancelBetweenExchanges() {
    if (!CancelReachesRun()) return;
    CancelExchange();
    OperationEnded();
}

bool Configurator::OperationEnded() {
    if (!port.Cancelled()) {
        stopAsked_ = false;
        readAfterConnectCancelled_ = false;
        return false;
    }
    port.Cancel().Clear();
    // A scan, a link test or measuring is the operation: cancelling its step ends it.
    if (scan.Running()) scan.Stop();
    if (session.shown.HasState(stLinkTest)) ToggleLinkTest();
    const bool stop = stopAsked_;
    stopAsked_ = false;
    if (stop) {
        measurement.StopClick();
        return true;
    }
    if (session.shown.HasState(stMeasuring)) measurement.StopMeasurement();
    // Whatever had been transferred, nothing is going on now.
    controls.setPosition("ReadM", 0);
    connection.ReportLine(OutcomeText(Result::Cancelled));
    if (readAfterConnectCancelled_ && session.shown.HasState(stConnected)) {
        connection.ReportLine(
            "Конфигурация не прочитана (чтение отменено). Прибор подключен: «Чтение» прочитает её, "
            "«Отключить» отключит прибор");
    }
    readAfterConnectCancelled_ = false;
    // A write given up on after a request of it went out: what the instrument holds is found out
    // now that the line runs again. A cancel of that ends it as well, and it is left to the next
    // read.
    if (std::exchange(leaving_, false)) {
        factoryLook_.reset();
        findOut_ = false;
    } else if (factoryLook_) {
        LookAfterFactoryWrite();
    } else if (findOut_) {
        findOut_ = false;
        session.FindOut();
    }
    if (port.Cancelled()) {
        port.Cancel().Clear();
        connection.ReportLine(OutcomeText(Result::Cancelled));
    }
    return true;
}

}  // namespace vok
