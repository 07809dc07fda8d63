#include "ui/window_placement.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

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

LogicalWidth logicalWidthFor(int devicePixels, double ratio)
{
    if (devicePixels < 1 || !(ratio > 0))
        return {};
    // Only these two can round to it: |w * ratio - devicePixels| <= 0.5.
    const int below = int(std::floor(devicePixels / ratio));
    for (const int width : {below, below + 1}) {
        if (width >= 1 && qRound(width * ratio) == devicePixels)
            return {width, true};
    }
    // below * ratio <= devicePixels, and rounds to another number: below it.
    return {std::max(1, below), false};
}

void centreOnScreen(QWidget& box, const QScreen* screen)
{
    if (!screen)
        return;
    box.adjustSize();
    // The frame is what is centred: a window system that can tell it before
    // the box is shown (Windows) does so once the box has its native window.
    box.winId();
    const QRect frame = box.frameGeometry();
    box.move(openingFrame(frame.size(), screen->geometry(), screen->availableGeometry()).topLeft());
}

} // namespace vandrel::ui
