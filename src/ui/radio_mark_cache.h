// Radio marks drawn once for each look and copied where the same look comes again.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPointF>
#include <QSize>
#include <QStyle>

#include <vector>

class QStyleOption;
class QWidget;

namespace vandrel::ui {

// Draws radio marks (QStyle::PE_IndicatorRadioButton) of a style from a
// picture of each look, made by the style itself the first time the look is
// drawn. The window shows many marks that look alike, and the Fusion style
// draws each as antialiased curves, which at start-up costs more than copying
// a few hundred pixels.
//
// A copy is made only where it gives exactly the pixels the style would
// draw: a mark drawn by Qt's raster engine into an image, whole device pixels
// apart from where the picture was made (the engine works on fixed-point
// device coordinates, so a shift by whole pixels shifts the result and
// nothing more), over pixels of one colour, the colour the picture was made
// on. Everything else the drawing depends on is part of the look.
//
// The style must draw the mark from its option and the painter's transform
// alone, setting its own pen and brush, as Fusion does.
class RadioMarkCache {
public:
    // Draws the mark of `option` as `style` draws it on `painter` and returns
    // true when a copy gives exactly those pixels; returns false, having drawn
    // nothing, when it does not.
    bool draw(const QStyle* style, const QStyleOption* option, QPainter* painter, const QWidget* widget);

private:
    struct Look {
        QStyle::State state;
        QSize size;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        QPalette palette;
        QPalette::ColorGroup colorGroup = QPalette::Active;
        int scale = 1;
        qreal devicePixelRatio = 1.0;
        QImage::Format format = QImage::Format_Invalid;
        uint background = 0;
        QPainter::RenderHints renderHints;
        QPointF brushOrigin;

        bool operator==(const Look& other) const;
    };
    struct Picture {
        Look look;
        // Empty when the style's mark cannot be copied for this look.
        QImage image;
    };

    const Picture& picture(const Look& look, const QStyle* style, const QStyleOption* option, const QPainter* painter,
                           const QWidget* widget);

    // The most recent last; a handful of looks at most.
    std::vector<Picture> pictures_;
};

} // namespace vandrel::ui
