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
    if (thread_.joinable()) thread_.join();
}

}  // namespace vok
