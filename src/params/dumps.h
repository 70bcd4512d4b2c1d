// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Hexadecimal dumps of a parameter image for the service panel.
#pragma once

#include "params/instrument.h"
#include "view/log_sink.h"

namespace vok {

// 64 lines "%04x  " + sixteen "%02x ", then one empty line.
void DumpImage(const Image& image, LogSink& log);

}  // namespace vok
