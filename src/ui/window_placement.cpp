#include "ui/window_placement.h"

#include <algorithm>

namespace vandrel::ui {

namespace {

// The start of a span of `length` centred on [origin, origin + extent), moved
// into [freeOrigin, freeOrigin + freeExtent).
int placeSpan(int length, int origin, int extent, int freeOrigin, int freeExtent)
{
    const int centred = origin + (extent - length) / 2;
    return std::clamp(centred, freeOrigin, freeOrigin + freeExtent - length);
}

} // namespace

QRect openingFrame(QSize whole, const QRect& screen, const QRect& available)
{
    const QRect free = available.isEmpty() ? screen : available;
    if (free.isEmpty())
        return {screen.topLeft(), whole};
    const int width = std::clamp(whole.width(), 1, std::max(1, free.width()));
    const int height = std::clamp(whole.height(), 1, std::max(1, free.height()));
    return {placeSpan(width, screen.x(), screen.width(), free.x(), free.width()),
            placeSpan(height, screen.y(), screen.height(), free.y(), free.height()), width, height};
}

} // namespace vandrel::ui
