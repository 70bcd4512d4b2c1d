// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "app/device_services.h"

namespace vok {

namespace {

// Keeps the address that requests go to in step with the form, and writes a typed password to the
// instrument at that address. The password text is checked in full before anything is sent, and
// each result of the write ends in a report line.
constexpr unsigned HighestPassword = 9999;

}  // namespace

DeviceServices::DeviceServices(ModbusMaster& master, Controls& controls, FormRefresh& refresh,
                               Connection& connection, Instrument& target)
    : master_(master), controls_(controls), refresh_(refresh), connection_(connection), target_(target) {}

// The new address is already in target_ when Disconnect runs; the result is true for every
// address.
bool DeviceServices::SelectDeviceAddress(uint8_t address) {
    target_.address = address;
    refresh_.CommitChoice(AddressByte, target_.address);
    connection_.Disconnect();
    return true;
}

void DeviceServices::ResetDeviceAddress() {
    target_.address = 1;
    // List entries count from 0 and addresses from 1, so entry 0 is address 1. Unlike
    // SelectDeviceAddress, this leaves the connection alone.
    controls_.setIndex("DevAdr", 0);
    refresh_.CommitChoice(AddressByte, 1);
}

uint16_t PasswordValue(std::string_view text) {
    // The error names no digits: whatever was typed stays out of the error box.
    const HandlerError notANumber("Пароль должен быть числом от 0 до 9999");
    if (text.empty()) throw notANumber;
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') throw notANumber;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Checked after each digit, so value cannot overflow however long the text: "12345" throws
        // at 12345, while "0012" gives 12.
        if (value > HighestPassword) throw notANumber;
    }
    return static_cast<uint16_t>(value);
}

bool DeviceServices::WritePassword(std::string_view typed) {
    // The number itself, high byte first on the wire: not BCD digits, not characters.
    const uint16_t value = PasswordValue(typed);
    const uint8_t status = master_.WriteRegister(target_.address, RegPassword, value, LogRequest | LogReply);
    if (status == E_noer) {
        connection_.ReportLine("Пароль записан в прибор");
    } else if (!master_.EchoMismatch().empty()) {
        Outcome echo = OutcomeOf(Result::EchoMismatch);
        echo.failure = master_.EchoMismatch();
        connection_.ReportLine("Пароль не записан: " + OutcomeText(echo, Wording::CommandLine));
    } else if (status == E_nrpl && master_.LastDelivery() == Delivery::Unanswered) {
        // It went out: the instrument may have taken it.
        if (!master_.Refusal().empty()) {
            Outcome refused = OutcomeOf(Result::AnswerRefused);
            refused.failure = master_.Refusal();
            connection_.ReportLine(OutcomeText(refused));
        }
        connection_.ReportLine(OutcomeText(Result::PasswordUnknown));
    } else if (status == E_nrpl) {
        connection_.ReportLine("Пароль не записан: прибор не ответил");
    } else {
        connection_.ReportLine(FormatLine("Пароль не записан: прибор ответил ошибкой %d", status));
    }
    // False also covers the unknown outcome, so it does not prove that the old password still
    // holds.
    return status == E_noer;
}

}  // namespace vok
