// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

#include "font_warm_up.h"

#ifdef VOK_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace vok {

FontWarmUp::FontWarmUp() {
#ifdef VOK_HAVE_FONTCONFIG
    thread_ = std::thread([] { FcInit(); });
#endif
}

FontWarmUp::~FontWarmUp() { Wait(); }

void FontWarmUp::Wait() {
    // False once joined or when no thread was started, so a call to Wait() followed by the
    // destructor joins only once.
    if (thread_.joinable()) thread_.join();
}

}  // namespace vok
