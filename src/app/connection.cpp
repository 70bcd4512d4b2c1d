// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "app/connection.h"

namespace vok {

// Connects to an instrument on a chosen port and releases it again, keeping the port, the
// instrument record, the state flags and the window's controls in step. A toggle either
// disconnects or runs the search: the port is opened, the version registers are read, and the port
// number goes into the instrument record only once the version is accepted. Until then GetPort()
// is 0, so Disconnect during a search resets the window but leaves closing the port to its caller.
Connection::Connection(ComPort& port, ModbusMaster& master, TInstrument& instrument, Controls& controls,
                       FormRefresh& refresh, Instrument& target)
    : port_(port),
      master_(master),
      instrument_(instrument),
      controls_(controls),
      refresh_(refresh),
      target_(target) {}

void Connection::ReportLine(std::string_view text) { vok::ReportLine(controls_, text); }

// Empty (number 0) during a search as well, since Connect clears the record's port first and sets
// it only after identification.
LinePort Connection::Held() const {
    if (instrument_.GetPort() == 0) return {};
    return {instrument_.GetPort(), port_.CurrentDevice};
}

// True only when this call has made a connection; a disconnect returns false just as a failed
// search does, so a caller may start reading on true. With port 3 held, asking for 3 releases it,
// while asking for 5 makes Connect close 3 and search 5.
bool Connection::ToggleConnection(const LinePort& port, bool reportSuccess, bool reportAbsence) {
    if (port.number == 0) return false;
    if (Holds(port)) {
        Disconnect();
        ReportLine(FormatLine("Прибор отключен Com%1d свободен.", port_.CurrentPort));
        return false;
    }
    return Connect(port, reportSuccess, reportAbsence).Ok();
}

Outcome Connection::Connect(const LinePort& port, bool reportSuccess, bool reportAbsence) {
    Outcome outcome;
    outcome.port = port.number;
    outcome.device = OpeningName(port.device);
    // Leaves before anything is touched: a connection already held stays, and nothing is reported.
    if (port.number == 0) {
        outcome.result = Result::NoInstrument;
        return outcome;
    }
    // The old port must be closed before Choose makes another one current.
    if (instrument_.GetPort() != 0) port_.CloseCom();
    instrument_.ClearPort();
    port_.Choose(port);
    ReportLine(FormatLine("Поиск на Com%1d. Ждите!", port.number));
    if (!port_.PrepareCom(LineSpeed())) {
        outcome = ReportOpenFailure(port);
        controls_.setDown("ConnectCom", false);
        return outcome;
    }
    const Outcome identified = Identify();
    if (identified) {
        // Recorded before the Connected callback runs, so that Held() already names the new port
        // there.
        instrument_.SetPort(port.number);
        if (reportSuccess) ReportLine(FormatLine("Прибор подключен Com%1d.", port_.CurrentPort));
        if (Connected) Connected();
        return outcome;
    }
    outcome.result = identified.result;
    outcome.version = identified.version;
    // After the operator's cancel nothing is known of the instrument: "Отменено оператором"
    // follows, and a hint to check the wiring would mislead.
    if (reportAbsence && !port_.Cancelled()) {
        // A connection with a far end (tcp://) may say why the answer did not come.
        const std::string fault = port_.Device().lineFault();
        if (!fault.empty()) ReportLine(fault);
        Outcome absent = outcome;
        // Changed in a copy: the report line speaks of no instrument, while the caller still
        // receives OldFirmware with its version.
        absent.result = Result::NoInstrument;
        ReportLine(OutcomeText(absent));
        if (identified.result != Result::OldFirmware)
            ReportLine("Проверьте адрес, скорость, подключение линий A и B и питание прибора");
    }
    return outcome;
}

Outcome Connection::Identify() {
    Outcome outcome = OutcomeOf(Result::NoInstrument);
    outcome.port = port_.CurrentPort;
    outcome.device = port_.CurrentName();
    std::array<uint16_t, 2> registers{};
    if (master_.ReadRegisters(target_.address, RegVersion, 2, LogRequest | LogReply, registers) == E_noer) {
        const int32_t version = VersionOfRegisters(registers);
        // The layout follows the version even when it is refused.
        instrument_.SelectLayout(version);
        // Only an accepted version returns from here; a missing answer and an old version both
        // fall through to the cleanup below.
        if (version >= MinVersion) {
            ShowConnected();
            refresh_.ShowAll(true);
            outcome.result = Result::Done;
            return outcome;
        }
        outcome.result = Result::OldFirmware;
        outcome.version = version;
        ReportLine(OutcomeText(outcome));
        controls_.messageBox(OldFirmwareBox);
    }
    Disconnect();
    // Port is still 0 here, so Disconnect left the port open.
    port_.CloseCom();
    return outcome;
}

void Connection::ShowConnected() {
    target_.SetState(stConnected | stIdentified);
    controls_.setText("ConnectCom", "Отключить");
    // Disconnect enables this same list again; a control added to one list belongs in the other.
    for (const char* control : {"TstCom", "SetCom", "DevSpd", "DevAdr", "ScanDevices"})
        controls_.setEnabled(control, false);
    controls_.setVisible("Panel_wMode", true);
    controls_.setText("StaticTextDevSpd", refresh_.SpeedText());
    controls_.setText("DevNum", FormatLine("%d", target_.address));
}

void Connection::Disconnect() {
    // Called first, while the state flags and the held port are still as they were during the
    // connection.
    if (Disconnecting) Disconnecting();
    target_.ClearState(stDisconnectMask);
    controls_.stopTimer("TimerTestConnect");
    if (instrument_.GetPort() != 0) port_.CloseCom();
    instrument_.ClearPort();
    controls_.setDown("ConnectCom", false);
    controls_.setDown("TstCom", false);  // a link test ends with the connection's flags
    controls_.setText("ConnectCom", "Подключить");
    for (const char* control : {"TstCom", "SetCom", "DevSpd", "DevAdr", "ScanDevices"})
        controls_.setEnabled(control, true);
    controls_.setVisible("Panel_wMode", false);
    controls_.setText("StaticTextDevSpd", "0");
    controls_.setText("DevNum", "0");
}

void Connection::DeviceGone() {
    // Reported before Disconnect, and the link test flag is checked before it too, because
    // Disconnect clears state flags.
    ReportLine(OutcomeText(Result::DeviceGone));
    // A link test leaves ConnectCom disabled until its own stop; it has ended here.
    if (target_.HasState(stLinkTest)) controls_.setEnabled("ConnectCom", true);
    Disconnect();
    // While trying, Port is still 0 and Disconnect leaves the port open.
    port_.CloseCom();
}

Outcome Connection::ReportOpenFailure(const LinePort& port) {
    Outcome outcome;
    outcome.result = ResultOfOpenFailure(port_.LastFailure());
    outcome.port = port.number;
    outcome.device = OpeningName(port.device);
    outcome.failure = port_.LastFailureText();
    ReportLine(OutcomeText(outcome));
    return outcome;
}

}  // namespace vok
