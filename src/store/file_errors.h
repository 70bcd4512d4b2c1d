// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Why a file could not be made or written, in Russian, from the system's error number: the
// operator reads it behind "не записан:" or "прервана:", so the system's own English text is
// never shown.
#pragma once

#include <string>

namespace vok {

// "нет места на диске", "нет доступа", ...; an error without a text of its own gives its number.
std::string FileErrorText(int error);

}  // namespace vok
