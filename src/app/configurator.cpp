// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "app/configurator.h"

#include "build_settings.h"
#include "params/dumps.h"
#include "transfer/calibration.h"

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
    measurement.SetObserver(&measurementRecord);
}

void Configurator::FormCreate(const std::vector<PortEntry>& ports, const std::function<void()>& registerHotKeys) {
    instrument.InitDefaults();
    refresh.ShowAll(true);
    refresh.ShowInterface();
    refresh.HideUnusedChannels();
    if (registerHotKeys) registerHotKeys();
    portListing.ListPorts(ports);
    controls.setText("PswValue", settings::DefaultPassword);
    files.Settle();
}

// The hot keys are the window's to release; the core holds nothing that must be let go.
bool Configurator::FormCloseQuery() {
    return !files.HasUnwrittenEdits() ||
           controls.question("Конфигурация в окне изменена и не записана в прибор. Выйти без записи?");
}

void Configurator::ClockTick(const std::tm& local) { controls.setText("RealTime", ClockLine(local)); }
void Configurator::HotKey(int id) {
    service.HotKey(id);
    // The copy of the log belongs to the service mode and ends with it.
    if (!service.trafficLog) logRecording.Stop();
}
void Configurator::SetComChange(int portEntry) { session.ChoosePortEntry(portEntry); }

void Configurator::ConnectComClick() {
    // Without a port nothing happens; the latching button must not stay down as if connected.
    if (session.Port() == 0) controls.setDown("ConnectCom", false);
    if (session.ToggleConnection()) ReadAfterConnecting();
}

// The connection has replaced ED with the factory image of the instrument's layout: nothing the
// window held is left to lose, even when the read after it fails.
void Configurator::ReadAfterConnecting() {
    files.Settle();
    session.ReadConfiguration();
}

void Configurator::ReadClick() { session.ReadConfiguration(); }
void Configurator::WriteClick() {
    session.During(Activity::Writing, [this] { files.WriteEdited(); });
}

void Configurator::SourceClick() {
    if (!controls.question(
            "Записать в прибор заводские установки? Текущая конфигурация прибора будет заменена."))
        return;
    // The instrument takes its factory speed and address with the factory image; follow it there.
    // The Source button exists only while connected, so the first toggle releases the port and
    // the second searches it anew.
    session.WriteConfiguration(SourceFactory);
    session.ShowSpeed(FactorySpeedIndex);
    devices.ResetDeviceAddress();
    session.ToggleConnection();
    if (session.ToggleConnection()) ReadAfterConnecting();
}

void Configurator::ResetClick() { transfer.ResetDevice(); }
void Configurator::StartClick() { measurement.StartClick(); }
void Configurator::StopClick() { measurement.StopClick(); }
void Configurator::TimReadMGRTimer() { measurement.TimReadMGRTimer(); }
void Configurator::SelMdChange(std::string_view list, int index) { refresh.SelMdChange(list, index); }
void Configurator::CoolJunkClick(std::string_view box, bool checked) { refresh.CoolJunkClick(box, checked); }
void Configurator::InRlinEnter(std::string_view field) { entry.InRlinEnter(field); }
void Configurator::InRlinKeyDown(std::string_view field, int key, std::string_view text) {
    entry.InRlinKeyDown(field, key, text);
}
void Configurator::InRlinExit(std::string_view field, std::string_view text) { entry.InRlinExit(field, text); }
void Configurator::DevAdrChange(uint8_t address) { session.ChooseAddress(address); }
void Configurator::DevSpdChange(int speedIndex) { session.ChooseSpeed(speedIndex); }

void Configurator::SetPaswClick(std::string_view password) {
    // A text that is no number raises before this line, and the field keeps it.
    devices.WritePassword(password);
    controls.setText("PswValue", settings::DefaultPassword);
}

void Configurator::BitBtn4Click(std::string_view button) { vok::BitBtn4Click(master, button); }
void Configurator::ReadPortClick() { master.ReadServiceReply(); }
void Configurator::EeToMemoClick() { DumpImage(instrument.EE, log_); }
void Configurator::EdToMemoClick() { DumpImage(instrument.ED, log_); }
void Configurator::BitBtn3Click() {
    session.During(Activity::Writing, [this] { transfer.WriteFullImage(SourceBuffer); });
}
void Configurator::TstComClick() {
    linkTest.ToggleLinkTest(connection.SelectedPort);
    // The latching button shows whether the test runs, whatever state the click found it in.
    controls.setDown("TstCom", instrument.HasState(stLinkTest));
}
void Configurator::TimerTestConnectTimer() { linkTest.LinkTestStep(); }
void Configurator::ClearMemoClick() { master.ClearLog(); }

void Configurator::SetComDropDown() { portListing.SetComDropDown(); }
void Configurator::SetComTyped(std::string_view text) { portListing.SetComTyped(text); }
bool Configurator::ScanDevicesClick() { return scan.ScanDevicesClick(); }
void Configurator::ScanStartClick(const ScanPlan& plan) { scan.ScanStartClick(plan); }
void Configurator::ScanStopClick() { scan.ScanStopClick(); }
void Configurator::ScanTimerTimer() { scan.ScanTimerTimer(); }
void Configurator::ScanDialogClose() { scan.ScanDialogClose(); }

void Configurator::ScanConnectClick() {
    if (!scan.Result() || scan.Running()) return;
    // As a click of the latching button, which goes down before its handler runs.
    controls.setDown("ConnectCom", true);
    ConnectComClick();
}

}  // namespace vok
