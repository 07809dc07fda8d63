#include "ui/toolbar_style.h"

#include "ui/startup/application_style.h"
#include "ui/dpi.h"

#include <QStyleOptionToolButton>
#include <QWidget>

#include <algorithm>

namespace vandrel::ui {

namespace {

// The space left and right of a caption, in design units.
constexpr int CaptionMargin = 4;
// The dock's height in design units, which every button must fit.
constexpr int DockHeight = 49;

bool isItemWithCaption(const QStyleOption* option)
{
    const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option);
    return button && button->toolButtonStyle == Qt::ToolButtonTextUnderIcon;
}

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
    if (type != CT_ToolButton || !isItemWithCaption(option))
        return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
    const auto* button = qstyleoption_cast<const QStyleOptionToolButton*>(option);
    const int dpiX = widget ? widget->logicalDpiX() : DesignPixelsPerInch;
    const int dpiY = widget ? widget->logicalDpiY() : DesignPixelsPerInch;
    // Measured as drawn, with the fonts that stand in for missing glyphs.
    const QSize caption = button->fontMetrics.size(Qt::TextShowMnemonic, button->text);
    const int content = std::max(caption.width(), button->iconSize.width());
    // Inside the button's frame (see drawControl) Qt gives the icon a box 4
    // pixels higher than the icon and the caption the rest less a pixel, the
    // caption's box starting a pixel inside the icon's: this is what the
    // caption needs to keep its lower edge.
    const int frame = pixelMetric(PM_DefaultFrameWidth, option, widget);
    const int needed = button->iconSize.height() + 4 + caption.height() + 2 * frame;
    // A pixel more above and below the caption where the dock has room: not
    // with the taller line of the Windows fonts, which would otherwise ask
    // for more than the dock's height.
    const int room = MulDiv(DockHeight, dpiY, DesignPixelsPerInch) - needed;
    return {content + 2 * MulDiv(CaptionMargin, dpiX, DesignPixelsPerInch), needed + std::clamp(room, 0, 2)};
}

void ToolbarStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    if (element != CE_ToolButtonLabel || !widget || !isItemWithCaption(option)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // Icon and caption inside the frame that the size above counts. The
    // common styles draw them there already; the Windows style draws them a
    // fixed 2 pixels in, whatever frame width it tells, and so would give
    // the caption less height than it asked for.
    QStyleOptionToolButton label = *qstyleoption_cast<const QStyleOptionToolButton*>(option);
    const int frame = pixelMetric(PM_DefaultFrameWidth, option, widget);
    label.rect = widget->rect().adjusted(frame, frame, -frame, -frame);
    QProxyStyle::drawControl(element, &label, painter, widget);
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
    if ((button->features & QStyleOptionToolButton::HasMenu) &&
        !(button->features & QStyleOptionToolButton::MenuButtonPopup))
        shown.features &= ~QStyleOptionToolButton::HasMenu;
    // The items take the focus only from the keyboard; a flat button with a
    // thin focus frame is easily missed, a raised one is not.
    if (button->state & State_HasFocus)
        shown.state |= State_Raised | State_MouseOver | State_KeyboardFocusChange;
    QProxyStyle::drawComplexControl(control, &shown, painter, widget);
}

QIcon ToolbarStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option, const QWidget* widget) const
{
    if (isDeferredStandardIcon(standardIcon))
        return deferredStandardIcon(baseStyle(), standardIcon, option);
    return QProxyStyle::standardIcon(standardIcon, option, widget);
}

} // namespace vandrel::ui
