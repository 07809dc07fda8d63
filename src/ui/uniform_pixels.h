// Whether a part of a 32-bit image is all one pixel value.
#pragma once

#include <QImage>
#include <QRect>

namespace vandrel::ui {

// Whether every pixel of `image` (32 bits a pixel) in `rect` (inside the
// image) has the value `pixel`, read through the lines: QImage::pixel checks
// and converts each pixel.
bool allPixelsAre(const QImage& image, const QRect& rect, uint pixel);

} // namespace vandrel::ui
