// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The whole configurator without its window: the session on the line (app/session.h) with what
// only the window needs beside it (service mode, numeric entry, the menu "Файл", the measurement's
// record, the log's copy), and one entry point per event of the main window.
//
// The Qt window owns one Configurator, gives it its Controls and forwards each event with the
// values it carries (the item picked, the text typed, the mark set). Tests build one over fake
// controls and a pseudo-terminal.
#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/configuration_files.h"
#include "app/connection.h"
#include "app/device_scan.h"
#include "app/device_services.h"
#include "app/link_test.h"
#include "app/log_recording.h"
#include "app/measurement.h"
#include "app/measurement_record.h"
#include "app/port_listing.h"
#include "app/service_mode.h"
#include "app/session.h"
#include "link/com_port.h"
#include "modbus/master.h"
#include "params/form_refresh.h"
#include "params/instrument.h"
#include "params/numeric_entry.h"
#include "transfer/configuration_transfer.h"
#include "view/controls.h"
#include "view/log_sink.h"
#include "view/questions.h"

namespace vok {
namespace test {
struct Inside;
}

class Configurator {
public:
    // The program passes its one instrument record (CreateInstrument); tests pass their own.
    Configurator(TInstrument& instrument, Controls& controls, LogSink& log,
                 std::unique_ptr<SerialDevice> device);

    // Start-up steps of the main window; ports become the items of SetCom. The window registers
    // its hot keys through registerHotKeys, at their place in the order.
    void Start(const std::vector<PortEntry>& ports, const std::function<void()>& registerHotKeys = {});
    // Where the port list comes from when it is taken again; without it the list stays as given.
    void SetPortSource(PortSource source) { portListing.SetSource(std::move(source)); }
    // False when the operator keeps the window open: asked only while it holds unwritten edits.
    bool MayClose();

    void ClockTick(const std::tm& local);
    void HotKey(int id);
    void ChoosePort(int portEntry);                          // SetCom picked
    void ToggleConnection();                                 // ConnectCom
    void ReadConfiguration();                                // Read
    ConfigurationFiles::Comparison CompareWithInstrument();  // "Файл" → "Сравнить с прибором"
    void WriteEdited();                                      // Write
    void WriteFactoryConfiguration();                        // Source
    void RestartInstrument();                                // Reset
    void StartMeasurement();                                 // Start
    void StopMeasurement();                                  // Stop
    void PollMeasurement();                                  // TimReadMGR ticks
    void ChooseItem(std::string_view list, int index);                      // a list of ListBindings() picked
    void MarkBox(std::string_view box, bool checked);                       // CoolJunk clicked
    void EnterField(std::string_view field);                                // a numeric field entered
    void FieldKey(std::string_view field, int key, std::string_view text);  // a key in it
    void LeaveField(std::string_view field, std::string_view text);         // and left
    void ChooseAddress(uint8_t address);            // DevAdr picked: item i is address i + 1
    void ChooseSpeed(int speedIndex);               // DevSpd picked
    void WritePassword(std::string_view password);  // SetPasw, with the text of PswValue
    void SendCalibration(std::string_view button);  // a calibration button of the service panel
    void ReadServiceReply();                        // ReadPort, Ack
    void DumpInstrumentImage();                     // EeToMemo
    void DumpEditedImage();                         // EdToMemo
    void WriteFullImage();                          // BitBtn3
    void ToggleLinkTest();                          // TstCom
    void LinkTestStep();                            // TimerTestConnect ticks
    void ClearLog();                                // ClearMemo

    // The port list opened, and Enter in its edit line.
    void RefreshPorts();
    void EnterPort(std::string_view text);
    // The device scan: ScanDevices opens its dialog when this says so.
    bool OpenScan();
    void StartScan(const ScanPlan& plan);
    void RestartScan(const ScanPlan& plan);  // "Сначала"
    void StopScan();
    void ScanStep();
    void ConnectFound(int row);  // the dialog has closed: connect to that row of what the scan found
    void CloseScan();

    // The operator's cancel of the exchange under way; any thread may call it. The operation it
    // belongs to goes on to its end as after that exchange's failure, every later exchange of it
    // failing at once without sending.
    void CancelExchange() { port.Cancel().Cancel(); }
    // "Стоп" while a poll (or the read before measuring) waits: the exchange is cancelled and its
    // operation's end stops measuring as "Стоп" does, still connected, with no word of a cancel.
    // Nothing happens during any other exchange.
    void CancelForStop();
    // The cancel while no exchange is under way, between two polls or link-test steps: measuring
    // or the link test ends as if its exchange had been cancelled. Nothing happens otherwise.
    void CancelBetweenExchanges();
    // Measuring or the link test runs: a cancel reaches it even between its exchanges.
    bool CancelReachesRun() const;
    // The operation the operator started has ended. After a cancel: a running scan, link test or
    // measurement stops, the report line says "Отменено оператором" (after "Стоп": the status
    // "Останов измерения" only) and the line runs again. True then.
    bool OperationEnded();
    // The operator leaves the window during an exchange: the operation the cancel ends starts
    // nothing more (a write whose outcome is not known keeps its recovery file for the next start).
    void LeaveAfterCancel() { leaving_ = true; }
    // Where the window's exchanges run: its line thread, or in place when null.
    void SetLineRunner(ExchangeRunner* runner) { port.SetRunner(runner); }
    // A cancelled request's answer still owed to the line, and one step of waiting it out that
    // takes only what has come, run on the line's runner.
    bool LineSettling() const { return port.Settling(); }
    void SettleSoFar() {
        port.RunBlocking([this] { port.SettleSoFar(); });
    }

    // The line as the window shows and remembers it.
    bool Connected() const { return session.shown.HasState(stConnected); }
    // Connected over that device, so that no other exchange may use it.
    bool ConnectedOver(std::string_view device) const { return Connected() && port.CurrentDevice == device; }
    LinePort HeldPort() const { return connection.Held(); }  // number 0: none
    const std::string& SelectedDevice() const { return connection.SelectedDevice; }
    uint8_t Address() const { return session.Address(); }
    int SpeedIndex() const { return session.SpeedIndex(); }
    std::string SpeedText() const { return refresh.SpeedText(); }  // as DevSpd shows it; empty for none
    // Told after every connection made, whichever way its port was chosen.
    void OnConnected(std::function<void()> told) { connection.Connected = std::move(told); }
    const std::vector<PortEntry>& PortEntries() const { return portListing.Entries(); }
    int IndexOfDevice(std::string_view device) const { return portListing.IndexOfDevice(device); }
    const std::vector<DeviceScan::Found>& ScanFinds() const { return scan.FoundList(); }

    // The configuration in the window and its files (the menu "Файл").
    const TInstrument& Record() const { return instrument; }
    // The named list shows the item its byte holds again (text typed into it commits nothing).
    void ShowList(std::string_view list) { refresh.ShowList(list); }
    // False, with the report line saying why, while the window holds nothing complete to write.
    bool EditedWritable() { return transfer.EditedWritable(); }
    // True unless the window holds unwritten edits and the operator keeps them.
    bool MayReplaceEdits(std::string_view action) { return files.MayReplaceEdits(action); }
    std::filesystem::path RecoveryToOffer() const { return files.RecoveryToOffer(); }
    void ReportWaitingRecovery() { files.ReportWaitingRecovery(); }
    bool OpenFile(const std::filesystem::path& file) { return files.Open(file); }
    bool SaveFile(const std::filesystem::path& file) { return files.Save(file); }

    // The window's own texts, shown as the core's are.
    void ShowMessage(std::string_view text) { controls.messageBox(text); }
    void ShowReportLine(std::string_view text);
    char DecimalSeparator() const { return controls.decimalSeparator(); }

    // What the window's trend, statistics and recordings show.
    MeasurementRecord& Measured() { return measurementRecord; }
    LogRecording& LogCopy() { return logRecording; }

private:
    // Tests and benchmarks look behind the operations through test::Inside (tests/support/inside.h);
    // the window has the operations alone.
    friend struct test::Inside;

    TInstrument& instrument;
    Controls& controls;
    ServiceMode service;
    Session session;
    // The session's parts, by the names the tests know them by.
    ComPort& port;
    ModbusMaster& master;
    FormRefresh& refresh;
    Connection& connection;
    ConfigurationTransfer& transfer;
    Measurement& measurement;
    DeviceServices& devices;
    LinkTest& linkTest;
    PortListing& portListing;
    DeviceScan& scan;
    NumericEntry entry;
    ConfigurationFiles files;
    // The trend, statistics and CSV recording of the measurement; Start clears it, Stop ends a recording.
    MeasurementRecord measurementRecord;
    // The service mode's time-stamped copy of the log pane; the window hands it every line.
    LogRecording logRecording;

    void ReadAfterConnecting();
    bool FollowToFactoryPlace();
    // After a factory write whose commit went unanswered: the instrument looked for at the factory
    // address and speed, then at its own.
    void LookAfterFactoryWrite();
    void FindOutNowOrAfterCancel();

    struct OwnPlace {
        uint8_t address = 1;
        int speedIndex = -1;
    };
    std::optional<OwnPlace> factoryLook_;
    bool findOut_ = false;  // a write given up on waits for its read until the operation ends
    bool leaving_ = false;  // the window closes once the operation is over

    LogSink& log_;
    bool stopAsked_ = false;
    bool startingMeasurement_ = false;  // "Пуск" reads the configuration first
    // The read after "Подключить" was cancelled: the operator is told what the connection is now.
    bool readAfterConnectCancelled_ = false;
};

}  // namespace vok
