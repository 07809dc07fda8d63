// The window system's frame around the main window and the width of its
// client area, in device pixels, without Qt: Qt tells the frame only in
// device-independent pixels, rounded to whole ones, and sizes a window only in
// those, which at 125 % misses the width rule by a pixel.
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
// platform's own window handle), in device pixels. Nullopt where the
// platform tells it only through Qt (anywhere but Windows), for a handle that
// is no window, or a minimised one.
std::optional<FrameMargins> frameInDevicePixels(std::uintptr_t handle);

// Makes the client area of the window `handle` exactly `width` device pixels
// wide, keeping its height and its place. False where that is left to Qt
// (anywhere but Windows), or for a window that is minimised or maximised.
bool setClientWidthInDevicePixels(std::uintptr_t handle, int width);

} // namespace vandrel::ui::platform
