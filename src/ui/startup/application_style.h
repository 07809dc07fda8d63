// Start-up: the application's style is the platform's own, with two of its pictures read without probing every image
// plugin, and its group frames drawn without the worker threads Qt would start for them.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QProxyStyle>

namespace vandrel::ui {

// Looks exactly like the style the application would take by itself (the
// platform's, or the one named by -style), and differs only in when and how
// two of its pictures are read and in how the Fusion group frame is drawn.
// Reading a picture file the usual way makes Qt load and ask every
// image-format plugin whether it reads PNG, about a sixth of the window's own
// start-up work, for pictures that are not on the screen or that can be read
// directly:
// - the toolbar's overflow button takes its icon when the toolbar is made,
//   although the button only shows when the items do not fit: its pictures
//   are read when it is first drawn or measured;
// - the group frames of the Fusion style are drawn from a PNG picture, which
//   is read here with the built-in PNG reader alone.
// Those frames are drawn to the same pixels in bands of fewer than 96 device
// rows, their one-colour centre filled: Qt's raster engine blends anything
// taller on worker threads that it starts for it, which at start-up costs
// more than blending these few pixels on the one thread (measured in turns,
// 200 starts each: 1.6 ms less CPU time and 1.2 million fewer instructions).
class ApplicationStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Over the style the application would take by itself.
    ApplicationStyle();
    // Over `base`, which the style takes over (for tests).
    explicit ApplicationStyle(QStyle* base);

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

private:
    mutable QPixmap groupBoxFrame_;
    mutable QColor groupBoxCentre_;
};

// Whether `style` gives icon `standardIcon` from picture files that are
// better read when the icon is first used.
bool isDeferredStandardIcon(QStyle::StandardPixmap standardIcon);

// The icon `standardIcon` of `style`, asked of the style only when the icon is
// first drawn or measured, with the layout direction of `option` (or the
// application's). Falls back to the application's style when `style` is gone
// by then.
QIcon deferredStandardIcon(const QStyle* style, QStyle::StandardPixmap standardIcon, const QStyleOption* option);

// Makes ApplicationStyle the application's style; before the first widget.
void installApplicationStyle();

} // namespace vandrel::ui
