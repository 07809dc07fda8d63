// Start-up: fontconfig's configuration read ahead, beside the application's own start (see the header).

#include "ui/startup/font_config_preload.h"

#include <system_error>

#ifdef VANDREL_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace vandrel::ui {

FontConfigPreload::FontConfigPreload()
{
#ifdef VANDREL_FONTCONFIG
    try {
        thread_ = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread to spare: Qt reads the configuration when it first needs it.
    }
#endif
}

FontConfigPreload::~FontConfigPreload()
{
    wait();
}

void FontConfigPreload::wait()
{
    if (thread_.joinable())
        thread_.join();
}

} // namespace vandrel::ui
