#include "ui/toolbar_style.h"

#include "ui/dpi.h"

#include <QStyleOptionToolButton>
#include <QWidget>

#include <algorithm>

namespace vandrel::ui {

namespace {

// The space left and right of a caption, in design units.
constexpr int CaptionMargin = 4;

} // namespace

ToolbarStyle::ToolbarStyle(QObject* owner)
{
    setParent(owner);
}

int ToolbarStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (metric == PM_ToolBarItemMargin || metric == PM_ToolBarFrameWidth)
        return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QSize ToolbarStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                                     const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option);
    if (type != CT_ToolButton || !button || button->toolButtonStyle != Qt::ToolButtonTextUnderIcon)
        return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
    const int dpi = widget ? widget->logicalDpiX() : DesignPixelsPerInch;
    // Measured as drawn, with the fonts that stand in for missing glyphs.
    const QSize caption = button->fontMetrics.size(Qt::TextShowMnemonic, button->text);
    const int content = std::max(caption.width(), button->iconSize.width());
    // Inside the button's frame Qt draws the icon, 4 pixels, then the caption
    // with a pixel above and below it; the button needs no more height.
    const int frame = pixelMetric(PM_DefaultFrameWidth, option, widget);
    return {content + 2 * MulDiv(CaptionMargin, dpi, DesignPixelsPerInch),
            button->iconSize.height() + 4 + caption.height() + 2 * frame + 2};
}

void ToolbarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                      const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option);
    if (control != CC_ToolButton || !button) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    QStyleOptionToolButton shown = *button;
    if ((button->features & QStyleOptionToolButton::HasMenu)
        && !(button->features & QStyleOptionToolButton::MenuButtonPopup))
        shown.features &= ~QStyleOptionToolButton::HasMenu;
    // The items take the focus only from the keyboard; a flat button with a
    // thin focus frame is easily missed, a raised one is not.
    if (button->state & State_HasFocus)
        shown.state |= State_Raised | State_MouseOver | State_KeyboardFocusChange;
    QProxyStyle::drawComplexControl(control, &shown, painter, widget);
}

} // namespace vandrel::ui
