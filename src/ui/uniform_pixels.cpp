/*
 * Scans a rectangle of an image row by row, stopping at the first differing pixel.
 */
#include "ui/uniform_pixels.h"

namespace vandrel::ui {

bool allPixelsAre(const QImage& image, const QRect& rect, uint pixel)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        // The image must hold 32-bit pixels, and `rect` must lie within it.
        const auto* line = reinterpret_cast<const uint*>(image.constScanLine(y));
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (line[x] != pixel)
                return false;
    }
    // An empty `rect` also gives true.
    return true;
}

} // namespace vandrel::ui
