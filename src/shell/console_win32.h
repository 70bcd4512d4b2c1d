// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// Windows: the output of --help, --version and command-line errors for a window program.
#pragma once

namespace vok {

// A window program has no console: started from one, it writes there only after attaching to
// it. Output already redirected to a file or pipe is left as it is.
void AttachParentConsole();

}  // namespace vok
