// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Calibration commands of the service panel: fixed 12-byte frames that are not Modbus requests.
//
// The table holds 11 bytes per command code; ModbusMaster::SendServiceFrame appends the check
// (the CRC for code 0, a byte that makes all twelve sum to zero for the others).
// A code outside the table sends nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vok {

class ModbusMaster;

inline constexpr int CalibrationCommandCount = 10;

// Entry of a command code 0..9; entry 0 carries the build's calibration start code in bytes 1..9.
// Any other code gives all zeros (SendServiceFrame sends nothing for it).
std::array<uint8_t, 11> CalibrationCommand(uint8_t code);

// The command code of a calibration button by its object name (cSt, cu0, cu1, cr0, cr1, ci0, ci1,
// cio, nrd, cSp, in this order), or -1 for any other name.
int CalibrationCodeForButton(std::string_view name);

// Sends the command of the named button; a name that matches none sends nothing.
void SendCalibration(ModbusMaster& master, std::string_view button);
void SendCalibrationCommand(ModbusMaster& master, uint8_t code);

}  // namespace vok
