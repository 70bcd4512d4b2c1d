// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "app/configurator.h"

#include "build_settings.h"
#include "link/tcp_device.h"
#include "params/dumps.h"
#include "transfer/calibration.h"
#include "view/report_line.h"

namespace vok {

namespace {

constexpr int FactorySpeedIndex = 3;  // "19200"

std::unique_ptr<SerialDevice> DeviceOrPlatform(std::unique_ptr<SerialDevice> device) {
    return device ? std::move(device) : MakeLineDevice(MakePlatformSerialDevice());
}

}  // namespace

Configurator::Configurator(TInstrument& record, Controls& window, LogSink& log,
                           std::unique_ptr<SerialDevice> device)
    : instrument(record),
      controls(window),
      service(window),
      port(
          DeviceOrPlatform(std::move(device)), [&window] { return window.index("DevSpd"); },
          [&window] { window.beep(); }),
      master(port, log, service.trafficLog),
      refresh(record, window, master.DeviceAddress),
      entry(record, window, refresh),
      connection(port, master, record, window, refresh),
      transfer(master, record, window, refresh),
      files(record, window, master, refresh, transfer),
      measurement(master, record, window, connection, transfer),
      devices(master, window, refresh, connection),
      linkTest(port, master, record, window, connection),
      portListing(connection, window),
      scan(port, master, record, window, connection, portListing, devices),
      measurementRecord(window, record),
      logRecording(window),
      log_(log) {
    connection.SetMeasurement(&measurement);
    master.SetDeviceGone([this] { connection.DeviceGone(); });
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

// The hot keys are the window's to release; the core holds nothing that must be let go. While
// connected the edits can still be written on the way out; a write that fails keeps the window.
bool Configurator::FormCloseQuery() {
    if (!files.HasUnwrittenEdits()) return true;
    const std::string asked(UnwrittenEditsText);
    if (!instrument.HasState(stConnected)) return controls.question(asked + " Выйти без записи?");
    switch (
        controls.choose(asked + " Записать её перед выходом?", {"Записать", "Выйти без записи", "Отмена"})) {
        case 0:
            return files.WriteEdited();
        case 1:
            return true;
        default:
            return false;
    }
}

void Configurator::ClockTick(const std::tm& local) { controls.setText("RealTime", ClockLine(local)); }
void Configurator::HotKey(int id) {
    service.HotKey(id);
    // The copy of the log belongs to the service mode and ends with it.
    if (!service.trafficLog) logRecording.Stop();
}
void Configurator::SetComChange() { connection.SetComChange(); }

void Configurator::ConnectComClick() {
    // Without a port nothing happens; the latching button must not stay down as if connected.
    if (connection.SelectedPort == 0) controls.setDown("ConnectCom", false);
    if (connection.ToggleConnection(connection.SelectedPort, true, true)) ReadAfterConnecting();
}

// The connection has replaced ED with the factory image of the instrument's layout: nothing the
// window held is left to lose, even when the read after it fails.
void Configurator::ReadAfterConnecting() {
    files.Settle();
    transfer.ReadConfiguration();
}

void Configurator::ReadClick() {
    if (files.MayReplaceEdits("Прочитать конфигурацию из прибора")) transfer.ReadConfiguration();
}
void Configurator::WriteClick() { files.WriteEdited(); }

void Configurator::SourceClick() {
    if (!controls.question(
            "Записать в прибор заводские установки? Текущая конфигурация прибора будет заменена."))
        return;
    // An image the instrument did not take leaves it at its own address and speed: the window
    // stays there with it.
    if (!transfer.WriteConfiguration(SourceFactory)) {
        ReportLine(controls,
                   FormatLine("Заводские установки не записаны: прибор остаётся на адресе %d, %s бит/с",
                              master.DeviceAddress, controls.text("DevSpd").c_str()));
        return;
    }
    // The instrument takes its factory speed and address with the factory image; follow it there:
    // release the port it holds and search it anew.
    controls.setIndex("DevSpd", FactorySpeedIndex);
    devices.ResetDeviceAddress();
    if (instrument.GetPort() != 0) connection.ToggleConnection(instrument.GetPort(), true, true);
    if (connection.ToggleConnection(connection.SelectedPort, true, true)) ReadAfterConnecting();
}

void Configurator::ResetClick() { transfer.ResetDevice(); }
void Configurator::StartClick() { measurement.StartClick(); }
void Configurator::StopClick() { measurement.StopClick(); }
void Configurator::TimReadMGRTimer() { measurement.TimReadMGRTimer(); }
void Configurator::SelMdChange(std::string_view list) { refresh.SelMdChange(list); }
void Configurator::CoolJunkClick(std::string_view box) { refresh.CoolJunkClick(box); }
void Configurator::InRlinEnter(std::string_view field) { entry.InRlinEnter(field); }
void Configurator::InRlinKeyDown(std::string_view field, int key) { entry.InRlinKeyDown(field, key); }
void Configurator::InRlinExit(std::string_view field) { entry.InRlinExit(field); }
void Configurator::DevAdrChange() { devices.SelectDeviceAddress(); }
void Configurator::DevSpdChange() { connection.Disconnect(); }

void Configurator::SetPaswClick() {
    // A text that is no number raises before this line, and the field keeps it.
    devices.WritePassword();
    controls.setText("PswValue", settings::DefaultPassword);
}

void Configurator::BitBtn4Click(std::string_view button) { vok::BitBtn4Click(master, button); }
void Configurator::ReadPortClick() { master.ReadServiceReply(); }
void Configurator::EeToMemoClick() { DumpImage(instrument.EE, log_); }
void Configurator::EdToMemoClick() { DumpImage(instrument.ED, log_); }
void Configurator::BitBtn3Click() { transfer.WriteFullImage(SourceBuffer); }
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
void Configurator::ScanStartClick() { scan.ScanStartClick(); }
void Configurator::ScanStopClick() { scan.ScanStopClick(); }
void Configurator::ScanTimerTimer() { scan.ScanTimerTimer(); }
void Configurator::ScanDialogClose() { scan.ScanDialogClose(); }

void Configurator::ScanConnectClick() {
    if (!scan.Result() || scan.Running()) return;
    // As a click of the latching button, which goes down before its handler runs.
    controls.setDown("ConnectCom", true);
    ConnectComClick();
}

bool Configurator::OperationEnded() {
    if (!port.Cancelled()) return false;
    port.Cancel().Clear();
    // A scan or a link test is the operation: cancelling its step ends it.
    if (scan.Running()) scan.ScanStopClick();
    if (instrument.HasState(stLinkTest)) TstComClick();
    connection.ReportLine("Отменено оператором");
    return true;
}

}  // namespace vok
