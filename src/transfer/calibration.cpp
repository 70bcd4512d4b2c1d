// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "transfer/calibration.h"

#include "build_settings.h"
#include "modbus/master.h"

namespace vok {

namespace {

using Entry = std::array<uint8_t, 11>;

static_assert(sizeof settings::CalibrationStartCode == 10, "the start code has nine characters");

// Entry 0: 0x01, the start code, and a byte that the CRC replaces.
constexpr Entry StartEntry() {
    Entry entry{};
    entry[0] = 0x01;
    for (std::size_t i = 0; i < 9; ++i) {
        entry[1 + i] = static_cast<uint8_t>(settings::CalibrationStartCode[i]);
    }
    return entry;
}

// Codes 1..9: CA 35 00 00, the reference value least significant byte first, the mode byte
// (02 for NoRdy, else 06), 09 and the operation byte.
constexpr std::array<Entry, CalibrationCommandCount> Table{{
    StartEntry(),
    {0xCA, 0x35, 0x00, 0x00, 0x88, 0x13, 0x00, 0x00, 0x06, 0x09, 0x10},  // U0, 5000
    {0xCA, 0x35, 0x00, 0x00, 0x18, 0x73, 0x01, 0x00, 0x06, 0x09, 0x10},  // U1, 95000
    {0xCA, 0x35, 0x00, 0x00, 0x10, 0x27, 0x00, 0x00, 0x06, 0x09, 0x12},  // R0, 10000
    {0xCA, 0x35, 0x00, 0x00, 0xF0, 0xBA, 0x04, 0x00, 0x06, 0x09, 0x12},  // R1, 310000
    {0xCA, 0x35, 0x00, 0x00, 0xE8, 0x03, 0x00, 0x00, 0x06, 0x09, 0x11},  // I0, 1000
    {0xCA, 0x35, 0x00, 0x00, 0x38, 0x4A, 0x00, 0x00, 0x06, 0x09, 0x11},  // I1, 19000
    {0xCA, 0x35, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x09, 0x13},  // Iout
    {0xCA, 0x35, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x09, 0x16},  // NoRdy
    {0xCA, 0x35, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x09, 0x17},  // Stop
}};

// Buttons in the order their names are compared; the position is the command code.
constexpr std::array<std::string_view, CalibrationCommandCount> Buttons{"cSt", "cu0", "cu1", "cr0", "cr1",
                                                                        "ci0", "ci1", "cio", "nrd", "cSp"};

}  // namespace

std::array<uint8_t, 11> CalibrationCommand(uint8_t code) {
    if (code >= CalibrationCommandCount) return {};
    return Table[code];
}

int CalibrationCodeForButton(std::string_view name) {
    for (std::size_t code = 0; code < Buttons.size(); ++code) {
        if (Buttons[code] == name) return static_cast<int>(code);
    }
    return -1;
}

void SendCalibration(ModbusMaster& master, std::string_view button) {
    const int code = CalibrationCodeForButton(button);
    if (code >= 0) SendCalibrationCommand(master, static_cast<uint8_t>(code));
}

void SendCalibrationCommand(ModbusMaster& master, uint8_t code) {
    if (code >= CalibrationCommandCount) return;  // no such entry in the table
    // The start frame is protected by a CRC, the commands by a checksum.
    const auto check = code == 0 ? ModbusMaster::ServiceCheck::Crc : ModbusMaster::ServiceCheck::ZeroSum;
    master.SendServiceFrame(LogRequest | LogReply | LongCount, Table[code], check);
}

}  // namespace vok
