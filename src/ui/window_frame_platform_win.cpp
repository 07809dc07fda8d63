/*
 * Measures and sets the client area through Win32 window calls in device pixels, both functions
 * first passing the handle through one check that turns a null, dead or minimised window into a
 * refusal.
 */
#include "ui/window_frame_platform.h"

#include <windows.h>

namespace vandrel::ui::platform {

namespace {

HWND windowOf(std::uintptr_t handle)
{
    const HWND window = reinterpret_cast<HWND>(handle);
    return window != nullptr && IsWindow(window) && !IsIconic(window) ? window : nullptr;
}

} // namespace

std::optional<FrameMargins> frameInDevicePixels(std::uintptr_t handle, void*)
{
    const HWND window = windowOf(handle);
    RECT whole{};
    RECT client{};
    POINT origin{0, 0};
    if (window == nullptr || !GetWindowRect(window, &whole) || !GetClientRect(window, &client) ||
        !ClientToScreen(window, &origin))
        return std::nullopt;
    // The client rectangle starts at 0,0, so its right and bottom are the client's size and must
    // be added to its screen origin.
    return FrameMargins{int(origin.x - whole.left), int(origin.y - whole.top),
                        int(whole.right - (origin.x + client.right)), int(whole.bottom - (origin.y + client.bottom))};
}

bool setClientWidthInDevicePixels(std::uintptr_t handle, int width)
{
    const HWND window = windowOf(handle);
    RECT whole{};
    RECT client{};
    if (window == nullptr || IsZoomed(window) || !GetWindowRect(window, &whole) || !GetClientRect(window, &client))
        return false;
    // The frame's width on both sides: a window 516 wide around a client of 500 gives 16, so
    // asking for 447 sets 463.
    const int frame = int((whole.right - whole.left) - (client.right - client.left));
    return SetWindowPos(window, nullptr, 0, 0, width + frame, int(whole.bottom - whole.top),
                        SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE) != 0;
}

} // namespace vandrel::ui::platform
