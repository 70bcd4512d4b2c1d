// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Windows: the output of --help, --version, the batch actions and command-line errors for a
// window program. Free of Qt, so that the Windows tests of the core can run it under Wine.
#pragma once

#include <cstdio>
#include <string_view>

namespace vok {

// A window program has no console: started from one, it writes there only after attaching to
// it. Output already redirected to a file or pipe is left as it is.
void AttachParentConsole();

// Writes UTF-8 text to stdout or stderr: to a console as Unicode (WriteConsoleW), so that the
// Russian text shows whatever the console's and the system's code pages; to a file or a pipe as
// the UTF-8 bytes themselves (a script reads them as they are, whatever the code page).
void WriteText(std::FILE* stream, std::string_view utf8);

}  // namespace vok
