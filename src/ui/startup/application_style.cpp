// Start-up: the platform's style with its pictures read when needed and without the image plugins, and the group
// frames drawn so that Qt's raster engine starts no threads for them (see the header).

#include "ui/startup/application_style.h"

#include <QApplication>
#include <QGroupBox>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>
#include <QVarLengthArray>
#include <qdrawutil.h>

#include <memory>

namespace vandrel::ui {

namespace {

// The Fusion style's group frame picture and the space above the frame, as
// that style draws them.
constexpr QLatin1StringView FusionGroupBoxPicture(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png");
constexpr int FusionGroupBoxTopMargin = 3;
constexpr QMargins FusionGroupBoxMargins(6, 6, 6, 6);

// Stands for an icon of a style until the icon is first used, then hands every
// request on to it. Copies of the icon share the one that was read.
class DeferredIconEngine : public QIconEngine {
public:
    struct Source {
        QPointer<const QStyle> style;
        QStyle::StandardPixmap standardIcon;
        QStyleOption option;
        bool read = false;
        QIcon icon;
    };

    explicit DeferredIconEngine(std::shared_ptr<Source> source) : source_(std::move(source)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        // The rectangle is aligned to actualSize already, which the icon
        // aligns again to the same place.
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // `size` is in device pixels already; the icon multiplies by the scale.
        return icon().pixmap(QSizeF(size / scale).toSize(), scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QString key() const override { return QStringLiteral("vandrel.deferred"); }
    QIconEngine* clone() const override { return new DeferredIconEngine(source_); }

private:
    const QIcon& icon()
    {
        Source& source = *source_;
        if (!source.read) {
            source.read = true;
            const QStyle* style = source.style ? source.style.data() : QApplication::style();
            source.icon = style->standardIcon(source.standardIcon, &source.option, nullptr);
        }
        return source.icon;
    }

    std::shared_ptr<Source> source_;
};

// The colour of the picture's centre (inside `margins`) when all its pixels
// are alike; invalid otherwise.
QColor uniformCentre(const QImage& picture, const QMargins& margins)
{
    const QImage centre =
        picture.copy(picture.rect().marginsRemoved(margins)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (centre.isNull())
        return {};
    // The pixel as stored, premultiplied.
    const QRgb first = centre.pixel(0, 0);
    // Alike but for the pixels (a colour space of the file's included).
    QImage uniform = centre.copy();
    uniform.fill(first);
    return centre == uniform ? QColor::fromRgba(first) : QColor();
}

// Draws `picture` over `target` as qDrawBorderPixmap does with stretched edges
// and equal margins in picture and target, with the same fragments, except
// that the tall parts are drawn in bands of fewer than 96 device rows and the
// centre, of one colour, is filled instead of stretched. Qt's raster engine
// blends anything taller on worker threads that it starts for the purpose,
// which at start-up costs more than blending these few pixels. Every pixel
// comes out the same: a premultiplied colour blends into a pixel exactly as a
// picture of it does, and each band of an edge is the whole edge clipped.
void drawBorderPicture(QPainter* painter, const QRect& target, const QMargins& margins, const QPixmap& picture,
                       const QColor& centre)
{
    const QRect source = picture.rect();
    const int sourceCentreLeft = source.left() + margins.left();
    const int sourceCentreTop = source.top() + margins.top();
    const int sourceCentreRight = source.right() - margins.right() + 1;
    const int sourceCentreBottom = source.bottom() - margins.bottom() + 1;
    const int sourceCentreWidth = sourceCentreRight - sourceCentreLeft;
    const int sourceCentreHeight = sourceCentreBottom - sourceCentreTop;
    const int centreLeft = target.left() + margins.left();
    const int centreTop = target.top() + margins.top();
    const int centreRight = target.right() - margins.right() + 1;
    const int centreBottom = target.bottom() - margins.bottom() + 1;
    const int centreWidth = centreRight - centreLeft;
    const qreal xs[4] = {qreal(target.left()), qreal(centreLeft), qreal(centreRight),
                         qreal(target.left() + target.width())};
    const qreal ys[4] = {qreal(target.top()), qreal(centreTop), qreal(centreBottom),
                         qreal(target.top() + target.height())};
    const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const int band = qMax(1, int(80 / qMax(scale, 1.0)));

    QVarLengthArray<QPainter::PixmapFragment, 16> fragments;
    const auto add = [&](int column, qreal top, qreal bottom, int sourceLeft, int sourceTop, int width, int height) {
        QPainter::PixmapFragment fragment;
        fragment.opacity = 1.0;
        fragment.rotation = 0.0;
        fragment.x = 0.5 * (xs[column + 1] + xs[column]);
        fragment.y = 0.5 * (bottom + top);
        fragment.sourceLeft = sourceLeft;
        fragment.sourceTop = sourceTop;
        fragment.width = width;
        fragment.height = height;
        fragment.scaleX = (xs[column + 1] - xs[column]) / fragment.width;
        fragment.scaleY = (bottom - top) / fragment.height;
        fragments.append(fragment);
    };
    // Corners, then the top and bottom edges, then the left and right ones.
    add(0, ys[0], ys[1], source.left(), source.top(), margins.left(), margins.top());
    add(2, ys[0], ys[1], sourceCentreRight, source.top(), margins.right(), margins.top());
    add(0, ys[2], ys[3], source.left(), sourceCentreBottom, margins.left(), margins.bottom());
    add(2, ys[2], ys[3], sourceCentreRight, sourceCentreBottom, margins.right(), margins.bottom());
    if (centreWidth > 0) {
        add(1, ys[0], ys[1], sourceCentreLeft, source.top(), sourceCentreWidth, margins.top());
        add(1, ys[2], ys[3], sourceCentreLeft, sourceCentreBottom, sourceCentreWidth, margins.bottom());
    }
    const int firstEdge = int(fragments.size());
    if (centreBottom > centreTop) {
        add(0, ys[1], ys[2], source.left(), sourceCentreTop, margins.left(), sourceCentreHeight);
        add(2, ys[1], ys[2], sourceCentreRight, sourceCentreTop, margins.right(), sourceCentreHeight);
    }
    const bool antialiased = painter->testRenderHint(QPainter::Antialiasing);
    if (antialiased && painter->combinedTransform().type() != QTransform::TxNone)
        painter->setRenderHint(QPainter::Antialiasing, false);
    // The corners and the top and bottom edges are low; where logical rows
    // are whole device rows, the tall edges are drawn whole once per band,
    // clipped to it, so that each keeps the sampling of the whole edge.
    const bool wholeRows = qFuzzyCompare(scale, qreal(qRound(scale)));
    painter->drawPixmapFragments(fragments.data(), wholeRows ? firstEdge : int(fragments.size()), picture);
    for (int top = centreTop; top < centreBottom; top += band) {
        const int height = qMin(band, centreBottom - top);
        if (wholeRows && firstEdge < fragments.size()) {
            painter->save();
            painter->setClipRect(QRect(target.left(), top, target.width(), height), Qt::IntersectClip);
            painter->drawPixmapFragments(fragments.data() + firstEdge, int(fragments.size()) - firstEdge, picture);
            painter->restore();
        }
        if (centreWidth > 0)
            painter->fillRect(QRect(centreLeft, top, centreWidth, height), centre);
    }
    painter->setRenderHint(QPainter::Antialiasing, antialiased);
}

bool isFusion(const QStyle* style)
{
    return style && style->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
}

} // namespace

ApplicationStyle::ApplicationStyle() = default;

ApplicationStyle::ApplicationStyle(QStyle* base) : QProxyStyle(base)
{
}

QIcon ApplicationStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                     const QWidget* widget) const
{
    if (isDeferredStandardIcon(standardIcon))
        return deferredStandardIcon(baseStyle(), standardIcon, option);
    return QProxyStyle::standardIcon(standardIcon, option, widget);
}

void ApplicationStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const
{
    QStyle* base = baseStyle();
    if (element != PE_FrameGroupBox || !isFusion(base)) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // As the Fusion style draws it, from the same picture.
    if (groupBoxFrame_.isNull()) {
        QImageReader reader(FusionGroupBoxPicture, "png");
        reader.setAutoDetectImageFormat(false);
        const QImage picture = reader.read();
        groupBoxFrame_ = QPixmap::fromImage(picture);
        groupBoxCentre_ = uniformCentre(picture, FusionGroupBoxMargins);
        if (groupBoxFrame_.isNull()) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
    }
    int topMargin = FusionGroupBoxTopMargin;
    const auto* groupBox = qobject_cast<const QGroupBox*>(widget);
    if (!groupBox || groupBox->isCheckable() || !groupBox->title().isEmpty())
        topMargin += qMax(base->pixelMetric(PM_ExclusiveIndicatorHeight), option->fontMetrics.height());
    const QRect frame = option->rect.adjusted(0, topMargin, 0, 0);
    if (groupBoxCentre_.isValid())
        drawBorderPicture(painter, frame, FusionGroupBoxMargins, groupBoxFrame_, groupBoxCentre_);
    else
        qDrawBorderPixmap(painter, frame, FusionGroupBoxMargins, groupBoxFrame_);
}

bool isDeferredStandardIcon(QStyle::StandardPixmap standardIcon)
{
    return standardIcon == QStyle::SP_ToolBarHorizontalExtensionButton ||
        standardIcon == QStyle::SP_ToolBarVerticalExtensionButton;
}

QIcon deferredStandardIcon(const QStyle* style, QStyle::StandardPixmap standardIcon, const QStyleOption* option)
{
    auto source = std::make_shared<DeferredIconEngine::Source>();
    source->style = style;
    source->standardIcon = standardIcon;
    if (option)
        source->option = *option;
    else
        source->option.direction = QGuiApplication::layoutDirection();
    // The widget may be gone by the time the icon is read.
    source->option.styleObject = nullptr;
    return QIcon(new DeferredIconEngine(std::move(source)));
}

void installApplicationStyle()
{
    QApplication::setStyle(new ApplicationStyle);
}

} // namespace vandrel::ui
