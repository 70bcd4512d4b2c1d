// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "app/service_mode.h"

#include <array>
#include <cstdio>

namespace vok {

namespace {

// Maps hot-key ids to small functions that change the bits of ServiceState and show or hide
// controls. The panels need two keys in order: 13 arms, then 12 shows them. HotKey derives
// trafficLog from the bits after the table has been searched, so the flag follows a change of
// ServiceState only at the next key.
struct HotKeyAction {
    int id;
    void (*action)(ServiceMode& mode, Controls& controls);
};

void ShowLinkTestButton(ServiceMode&, Controls& controls) { controls.setVisible("TstCom", true); }

void Arm(ServiceMode& mode, Controls&) { mode.ServiceState |= svArmed; }

void ToggleServicePanels(ServiceMode& mode, Controls& controls) {
    bool show = false;
    // Shown panels are tested before the armed bit, so 12 closes them even if 13 was pressed
    // again. From 0x80 it gives 0x60 and shows them; the next 12 gives 0. Unarmed and hidden, it
    // does nothing.
    if ((mode.ServiceState & svPanelsShown) != 0) {
        mode.ServiceState &= static_cast<uint8_t>(~(svPanelsShown | svArmed | svTrafficLog));
    } else if ((mode.ServiceState & svArmed) != 0) {
        mode.ServiceState =
            static_cast<uint8_t>((mode.ServiceState | svPanelsShown | svTrafficLog) & ~svArmed);
        show = true;
    } else {
        return;
    }
    controls.setVisible("PanelEEtoMemo", show);
    controls.setVisible("DebugClb", show);
}

void Held(ServiceMode&, Controls&) {}

constexpr std::array<HotKeyAction, 5> HotKeyTable{{
    {14, ShowLinkTestButton},
    {13, Arm},
    {12, ToggleServicePanels},
    {11, Held},
    {10, Held},
}};

}  // namespace

ServiceMode::ServiceMode(Controls& controls) : controls_(controls) {}

void ServiceMode::HotKey(int id) {
    for (const HotKeyAction& entry : HotKeyTable) {
        if (entry.id == id) entry.action(*this, controls_);
    }
    trafficLog = (ServiceState & svTrafficLog) != 0;
}

std::string ClockLine(const std::tm& local) {
    // tm counts years from 1900 and months from 0: tm_year 126 and tm_mon 1 print as 02-2026.
    const int year = local.tm_year + 1900;
    char line[64];
    std::snprintf(line, sizeof line, "%02d:%02d:%02d   %02d-%02d-%02d%02d", local.tm_hour, local.tm_min,
                  local.tm_sec, local.tm_mday, local.tm_mon + 1, year / 100, year % 100);
    return line;
}

bool PasswordKeyAccepted(char32_t character) {
    return (character >= U'0' && character <= U'9') || character == 8;
}

}  // namespace vok
