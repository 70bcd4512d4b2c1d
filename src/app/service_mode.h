// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The hidden service mode opened by hot keys, the clock line and the password key filter: the
// parts of the window's own behaviour that need no toolkit.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "view/controls.h"

namespace vok {

inline constexpr uint8_t svArmed = 0x80;
inline constexpr uint8_t svPanelsShown = 0x40;
inline constexpr uint8_t svTrafficLog = 0x20;

class ServiceMode {
public:
    explicit ServiceMode(Controls& controls);

    uint8_t ServiceState = 0;
    // The Modbus master's traffic-log switch; follows svTrafficLog.
    bool trafficLog = false;

    void HotKey(int id);  // ids 10..14

private:
    Controls& controls_;
};

// "%02d:%02d:%02d   %02d-%02d-%02d%02d" of the local time.
std::string ClockLine(const std::tm& local);

// The password field's filter: digits and backspace (8) pass, everything else is refused.
bool PasswordKeyAccepted(char32_t character);

}  // namespace vok
