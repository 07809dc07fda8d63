#include "ui/window_frame_platform.h"

namespace vandrel::ui::platform {

// A window manager tells the frame to Qt alone, and Qt sizes the window.
std::optional<FrameMargins> frameInDevicePixels(std::uintptr_t)
{
    return std::nullopt;
}

bool setClientWidthInDevicePixels(std::uintptr_t, int)
{
    return false;
}

} // namespace vandrel::ui::platform
