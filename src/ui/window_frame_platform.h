// The window system's frame around the main window and the width of its
// client area, in device pixels, without Qt: Qt tells the frame only in
// device-independent pixels, rounded to whole ones (a frame of 1 pixel at
// 200 % counts as 2), and sizes a window only in those, which at 125 % misses
// the width rule by a pixel.
#pragma once

#include <cstdint>
#include <optional>

namespace vandrel::ui::platform {

struct FrameMargins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The frame around the client area of the top-level window `handle` (the
// platform's own window handle: a window of Windows or of X11), in device
// pixels. On X11 it is what the window manager tells of it, read over
// `connection`, the application's own connection to the X server (an
// xcb_connection_t). Nullopt where the platform tells it only through Qt
// (Wayland, X11 without a connection given or before the window manager has
// told it), for a handle that is no window, or a minimised one on Windows.
std::optional<FrameMargins> frameInDevicePixels(std::uintptr_t handle, void* connection = nullptr);

// Makes the client area of the window `handle` exactly `width` device pixels
// wide, keeping its height and its place. False where that is left to Qt
// (anywhere but Windows), or for a window that is minimised or maximised.
bool setClientWidthInDevicePixels(std::uintptr_t handle, int width);

} // namespace vandrel::ui::platform
