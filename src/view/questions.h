// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Every question the program puts to the operator, worded and buttoned here once and shown by the
// window as a modal box (Controls::question, Controls::choose). The core says what it asks and
// gets the answer; without anyone to answer, the answer is the one that changes nothing.
#pragma once

#include <string_view>

#include "view/controls.h"

namespace vok {

// Edits the instrument has not taken are about to be replaced by action ("Открыть файл", ...).
bool AskReplaceEdits(Controls& controls, std::string_view action);

// The window closes with unwritten edits and no instrument to write them into.
bool AskLeaveUnwritten(Controls& controls);

// The window closes with unwritten edits while an instrument is connected.
enum class BeforeLeaving { Write, Leave, Stay };
BeforeLeaving AskWriteBeforeLeaving(Controls& controls);

// "Зав. уст." is about to overwrite the instrument's configuration.
bool AskWriteFactory(Controls& controls);

}  // namespace vok
