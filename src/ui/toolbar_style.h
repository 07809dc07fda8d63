// The toolbar's look: every item whole within the dock, all six in the narrow window.
#pragma once

#include <QProxyStyle>

namespace vandrel::ui {

// Over the application's style, for the toolbar and its buttons only:
// - no frame or margin around the items, and buttons no higher than icon and
//   caption need, so that a caption keeps its lower edge inside the dock's 49
//   design units, also in a font with tall glyphs (Chinese);
// - a button is as wide as its caption (or icon) and a small margin, not the
//   two spaces' width more that Qt gives it, so that all six items fit the
//   narrow window in the languages with long captions;
// - no drop-down mark on the two menu items, whose captions end in ".."
//   already: in the narrow button the mark would sit on the caption;
// - an item with the keyboard focus drawn raised, with its focus frame;
// - the overflow button's icon read when it is first used, as the
//   application's style gives it.
class ToolbarStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit ToolbarStyle(QObject* owner);

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                           const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

} // namespace vandrel::ui
