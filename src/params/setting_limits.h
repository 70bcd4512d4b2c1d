// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The shown settings of an image that lie outside what the window lets the operator enter: a list
// value without an item, a number beyond its limits or off its grid. An instrument set up by
// other means may hold one; after a read the operator is told, and the read stands.
#pragma once

#include <string>
#include <vector>

#include "params/instrument.h"

namespace vok {

// One line per such setting of in's ED, in the order of the shown settings: "Вне пределов: ПУ 1:
// уставка (sCh1) = 25000.0, ввод ограничил бы до 800.0".
std::vector<std::string> SettingsOutsideLimits(const TInstrument& in, char separator);

}  // namespace vok
