#include "ui/radio_mark_cache.h"

#include "ui/uniform_pixels.h"

#include <QCoreApplication>
#include <QPaintEngine>
#include <QStyleOption>
#include <QThread>
#include <QTransform>

#include <cmath>

namespace vandrel::ui {

namespace {

// Looks kept at once: the window shows a few (checked or not, enabled or
// not); a look that comes back after more have come is drawn again.
constexpr std::size_t MaxPictures = 8;
// Device pixels to a logical pixel, at most, for a copy.
constexpr int MaxScale = 8;

bool isWhole(qreal value)
{
    return std::isfinite(value) && value == std::floor(value) && std::abs(value) < qreal(1 << 24);
}

// Whether every pixel of `image` within `margin` of its edges is `pixel`.
bool allEdgePixels(const QImage& image, int margin, uint pixel)
{
    const QRect inner = image.rect().adjusted(margin, margin, -margin, -margin);
    return allPixelsAre(image, QRect(0, 0, image.width(), margin), pixel) &&
        allPixelsAre(image, QRect(0, inner.bottom() + 1, image.width(), margin), pixel) &&
        allPixelsAre(image, QRect(0, margin, margin, inner.height()), pixel) &&
        allPixelsAre(image, QRect(inner.right() + 1, margin, margin, inner.height()), pixel);
}

} // namespace

bool RadioMarkCache::Look::operator==(const Look& other) const
{
    return state == other.state && size == other.size && scale == other.scale && format == other.format &&
        background == other.background && direction == other.direction && colorGroup == other.colorGroup &&
        renderHints == other.renderHints && brushOrigin == other.brushOrigin &&
        devicePixelRatio == other.devicePixelRatio && palette == other.palette;
}

bool RadioMarkCache::draw(const QStyle* style, const QStyleOption* option, QPainter* painter, const QWidget* widget)
{
    if (!style || !option || !painter || !painter->isActive() || !painter->device() || option->rect.isEmpty())
        return false;
    // The pictures belong to the thread that paints the windows.
    const QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return false;

    // Drawn by the raster engine into an image whose pixels can be read and
    // copied as they are.
    const QPaintEngine* engine = painter->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice() ||
        engine->paintDevice()->devType() != QInternal::Image)
        return false;
    const QImage& target = *static_cast<const QImage*>(engine->paintDevice());
    if (target.format() != QImage::Format_RGB32 && target.format() != QImage::Format_ARGB32_Premultiplied)
        return false;
    // With nothing of the painter's own between the picture and the pixels:
    // a clip of the painter may be a curve that covers pixels in part. The
    // clip of the device (the part of a window being painted) is whole pixels.
    if (painter->hasClipping() || painter->opacity() != 1.0 ||
        painter->compositionMode() != QPainter::CompositionMode_SourceOver ||
        painter->backgroundMode() != Qt::TransparentMode)
        return false;
    // Whole device pixels for each logical one, and the mark on whole device
    // pixels.
    const QTransform transform = painter->deviceTransform();
    if (transform.type() > QTransform::TxScale || transform.m11() != transform.m22() || !isWhole(transform.m11()) ||
        transform.m11() < 1 || transform.m11() > MaxScale || !isWhole(transform.dx()) || !isWhole(transform.dy()))
        return false;
    const int scale = int(transform.m11());
    const QRect& rect = option->rect;
    // The mark's rectangle in device pixels and a logical pixel around it,
    // inside the image: at its edges the engine may cut the curves otherwise
    // than inside the picture.
    const QRect area = QRect(rect.x() * scale + int(transform.dx()), rect.y() * scale + int(transform.dy()),
                             rect.width() * scale, rect.height() * scale)
                           .adjusted(-scale, -scale, scale, scale);
    if (!target.rect().contains(area))
        return false;
    const uint background = reinterpret_cast<const uint*>(target.constScanLine(area.top()))[area.left()];
    if (!allPixelsAre(target, area, background))
        return false;

    Look look;
    look.state = option->state;
    look.size = rect.size();
    look.direction = option->direction;
    look.palette = option->palette;
    look.colorGroup = option->palette.currentColorGroup();
    look.scale = scale;
    look.devicePixelRatio = painter->device()->devicePixelRatioF();
    look.format = target.format();
    look.background = background;
    look.renderHints = painter->renderHints();
    look.brushOrigin = painter->brushOrigin();
    const QImage& image = picture(look, style, option, painter, widget).image;
    if (image.isNull())
        return false;

    // The picture's pixels replace those of the area, within the device's
    // clip: they are what the style draws over this background. The copy
    // goes pixel for pixel, under a transform that only shifts (the world
    // transform counts only once it is on, which setting one turns on).
    const bool worldEnabled = painter->worldMatrixEnabled();
    const QTransform world = painter->worldTransform();
    const QTransform copy = QTransform::fromTranslate(area.x(), area.y());
    painter->setWorldTransform(copy * transform.inverted() * (worldEnabled ? world : QTransform()));
    const bool copied = painter->deviceTransform() == copy;
    if (copied) {
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->drawImage(QPointF(0, 0), image);
        painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    painter->setWorldTransform(world);
    painter->setWorldMatrixEnabled(worldEnabled);
    return copied;
}

const RadioMarkCache::Picture& RadioMarkCache::picture(const Look& look, const QStyle* style,
                                                       const QStyleOption* option, const QPainter* painter,
                                                       const QWidget* widget)
{
    for (const Picture& picture : pictures_)
        if (picture.look == look)
            return picture;

    // The style draws the mark over the background in a picture of its
    // rectangle and a logical pixel around it, with the same transform but
    // for a shift by whole device pixels.
    Picture made{look, {}};
    const int margin = look.scale;
    QImage image(look.size * look.scale + QSize(2 * margin, 2 * margin), look.format);
    if (!image.isNull()) {
        image.fill(look.background);
        image.setDevicePixelRatio(look.devicePixelRatio);
    }
    if (!image.isNull() && reinterpret_cast<const uint*>(image.constScanLine(0))[0] == look.background) {
        QPainter drawing(&image);
        drawing.setRenderHints(drawing.renderHints(), false);
        drawing.setRenderHints(look.renderHints, true);
        drawing.setBrushOrigin(look.brushOrigin);
        drawing.setPen(painter->pen());
        drawing.setBrush(painter->brush());
        drawing.setFont(painter->font());
        const QRect& rect = option->rect;
        const QTransform wanted(look.scale, 0, 0, look.scale, margin - rect.x() * look.scale,
                                margin - rect.y() * look.scale);
        drawing.setWorldTransform(wanted * drawing.deviceTransform().inverted());
        if (drawing.deviceTransform() == wanted) {
            style->drawPrimitive(QStyle::PE_IndicatorRadioButton, option, &drawing, widget);
            drawing.end();
            // The style draws inside the mark's rectangle, leaving the
            // pixels around it as they are; a copy of the rectangle
            // stands for the whole drawing then.
            if (allEdgePixels(image, margin, look.background)) {
                image.setDevicePixelRatio(1.0);
                made.image = std::move(image);
            }
        }
    }
    if (pictures_.size() >= MaxPictures)
        pictures_.erase(pictures_.begin());
    pictures_.push_back(std::move(made));
    return pictures_.back();
}

} // namespace vandrel::ui
