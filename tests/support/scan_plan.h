// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// What the scan dialog hands the core on "Пуск", taken from fake controls as the Qt dialog takes
// it from its widgets: the entry of ScanPort, the speed boxes ticked, the two address fields.
#pragma once

#include <cstdlib>
#include <string>

#include "app/device_scan.h"
#include "support/fake_controls.h"

namespace vok::test {

inline ScanPlan ScanPlanOf(const FakeControls& controls) {
    ScanPlan plan;
    plan.portEntry = controls.index("ScanPort");
    for (int index : ScanSpeedOrder) {
        if (controls.checked(ScanSpeedBox(index))) plan.speeds.push_back(index);
    }
    // A spin box holds a number; a field never set holds the dialog's own first values.
    const std::string from = controls.text("ScanFrom"), to = controls.text("ScanTo");
    plan.from = from.empty() ? ScanFirstAddress : std::atoi(from.c_str());
    plan.to = to.empty() ? ScanLastAddress : std::atoi(to.c_str());
    return plan;
}

}  // namespace vok::test
