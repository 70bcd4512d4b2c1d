// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "app/connection.h"

#include <array>

#include "app/measurement.h"
#include "app/port_listing.h"

namespace vok {

namespace {

struct OpenFailureText {
    OpenFailure failure;
    const char* format;  // placeholders: port number, device
};

constexpr std::array<OpenFailureText, 4> OpenFailureTexts{{
    {OpenFailure::Missing, "Порт Com%d (%s) не найден"},
    {OpenFailure::Busy, "Порт Com%d (%s) занят другой программой"},
    {OpenFailure::NotSerial, "Порт Com%d (%s) не является последовательным портом"},
#ifdef _WIN32
    {OpenFailure::NoPermission, "Нет доступа к порту Com%d (%s)"},
#else
    {OpenFailure::NoPermission,
     "Нет доступа к порту Com%d (%s): добавьте пользователя в группу dialout и войдите в систему заново"},
#endif
}};

}  // namespace

Connection::Connection(ComPort& port, ModbusMaster& master, TInstrument& instrument, Controls& controls,
                       FormRefresh& refresh)
    : port_(port), master_(master), instrument_(instrument), controls_(controls), refresh_(refresh) {}

void Connection::ReportLine(std::string_view text) { vok::ReportLine(controls_, text); }

void Connection::ListPorts(const std::vector<PortEntry>& ports) {
    const PortList list = BuildPortList(ports);
    controls_.setItems("SetCom", list.items);
    port_.SetPortTable(list.table);
}

uint8_t Connection::ReadSelectedPort() const {
    const std::string text = controls_.text("SetCom");
    if (text.size() <= 3) return 0;
    unsigned value = 0;
    for (std::size_t i = 3; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
        if (value > 255) return 0;
    }
    return static_cast<uint8_t>(value);
}

void Connection::SetComChange() { SelectedPort = ReadSelectedPort(); }

bool Connection::ToggleConnection(uint8_t port, bool reportSuccess, bool reportAbsence) {
    if (port == 0) return false;
    if (port == instrument_.GetPort()) {
        Disconnect();
        ReportLine(FormatLine("Прибор отключен Com%1d свободен.", port_.CurrentPort));
        return false;
    }
    if (instrument_.GetPort() != 0) port_.CloseCom();
    instrument_.ClearPort();
    port_.CurrentPort = port;
    ReportLine(FormatLine("Поиск на Com%1d. Ждите!", port));
    if (!port_.PrepareCom()) {
        ReportOpenFailure(port);
        controls_.setDown("ConnectCom", false);
        return false;
    }
    if (Identify()) {
        instrument_.SetPort(port);
        if (reportSuccess) ReportLine(FormatLine("Прибор подключен Com%1d.", port_.CurrentPort));
        if (Connected) Connected();
        return true;
    }
    if (reportAbsence) {
        // A connection with a far end (tcp://) may say why the answer did not come.
        const std::string fault = port_.Device().lineFault();
        if (!fault.empty()) ReportLine(fault);
        ReportLine(FormatLine("Прибор на Com%1d не обнаружен", port));
        if (!versionRefused_) ReportLine("Проверьте адрес, скорость, подключение линий A и B и питание прибора");
    }
    return false;
}

bool Connection::Identify() {
    versionRefused_ = false;
    if (master_.ReadRegisters(master_.DeviceAddress, RegVersion, 2, LogRequest | LogReply) == E_noer) {
        const auto& reply = master_.ReceiveBuffer();
        const unsigned d0 = reply[3], d1 = reply[4], d2 = reply[5], d3 = reply[6];
        // The second register carries major and minor, the first the build number.
        const auto version = static_cast<int32_t>(d2 << 24 | d3 << 16 | d0 << 8 | d1);
        // The layout follows the version even when it is refused.
        instrument_.SelectLayout(version);
        if (version >= MinVersion) {
            ShowConnected();
            refresh_.ShowAll(true);
            return true;
        }
        versionRefused_ = true;
        ReportLine(FormatLine("Версия прибора v.%02d.%02d.%02d%02d устарела", d0, d1, d2, d3));
        controls_.messageBox("Программа не работает с приборами версии менее 1.80.0050");
    }
    Disconnect();
    // Port is still 0 here, so Disconnect left the port open.
    port_.CloseCom();
    return false;
}

void Connection::ShowConnected() {
    instrument_.SetState(stConnected | stIdentified);
    controls_.setText("ConnectCom", "Отключить");
    for (const char* control : {"TstCom", "SetCom", "DevSpd", "DevAdr", "ScanDevices"}) controls_.setEnabled(control, false);
    controls_.setVisible("Panel_wMode", true);
    controls_.setText("StaticTextDevSpd", controls_.text("DevSpd"));
    controls_.setText("DevNum", FormatLine("%d", master_.DeviceAddress));
}

void Connection::Disconnect() {
    if (measurement_ != nullptr) measurement_->StopMeasurement();
    instrument_.ClearState(stDisconnectMask);
    controls_.stopTimer("TimerTestConnect");
    if (instrument_.GetPort() != 0) port_.CloseCom();
    instrument_.ClearPort();
    controls_.setDown("ConnectCom", false);
    controls_.setDown("TstCom", false);  // a link test ends with the connection's flags
    controls_.setText("ConnectCom", "Подключить");
    for (const char* control : {"TstCom", "SetCom", "DevSpd", "DevAdr", "ScanDevices"}) controls_.setEnabled(control, true);
    controls_.setVisible("Panel_wMode", false);
    controls_.setText("StaticTextDevSpd", "0");
    controls_.setText("DevNum", "0");
}

void Connection::DeviceGone() {
    ReportLine("Связь с прибором потеряна");
    // A link test leaves ConnectCom disabled until its own stop; it has ended here.
    if (instrument_.HasState(stLinkTest)) controls_.setEnabled("ConnectCom", true);
    Disconnect();
    // While trying, Port is still 0 and Disconnect leaves the port open.
    port_.CloseCom();
}

void Connection::ReportOpenFailure(uint8_t port) {
    const std::string device = port_.DeviceName(port);
    const OpenFailure failure = port_.LastFailure();
    for (const OpenFailureText& entry : OpenFailureTexts) {
        if (entry.failure == failure) {
            ReportLine(FormatLine(entry.format, port, device.c_str()));
            return;
        }
    }
    ReportLine(
        FormatLine("Порт Com%d (%s) не открыт: %s", port, device.c_str(), port_.LastFailureText().c_str()));
}

}  // namespace vok
