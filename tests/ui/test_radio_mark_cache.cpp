// Radio marks copied from a picture of their look come out exactly as the
// Fusion style draws them, and are left to the style wherever a copy could
// differ.

#include "ui/radio_mark_cache.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QProxyStyle>
#include <QRadioButton>
#include <QScreen>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

using vandrel::ui::RadioMarkCache;

namespace {

// Checks RadioMarkCache by drawing the same marks once by the style and once through the cache,
// and comparing the images pixel by pixel. The cache's draw returns true when it has put down a
// copy and false when it has left the image alone, after which the caller has to let the style
// draw. The returned value is therefore checked or counted along with the pixels, as a fallback to
// the style would hide a refusal. Some tests call draw directly on images; others paint whole
// scenes of widgets through CachingStyle. This colour is the usual ground under the marks.
const QColor Background(0xd4, 0xd0, 0xc8);

// Draws the radio marks of Fusion through a cache, counting the copies.
class CachingStyle : public QProxyStyle {
public:
    // QProxyStyle takes ownership of the style it is given, so each CachingStyle has a Fusion of
    // its own, apart from the one the test class holds.
    CachingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("fusion"))) {}
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        // The cache gets baseStyle() rather than this style: given this one, drawing the mark for
        // a copy could come back into this method. On false the call falls through to the plain
        // drawing below.
        if (element == PE_IndicatorRadioButton && cache.draw(baseStyle(), option, painter, widget)) {
            ++copies;
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
    // Both members are mutable because drawPrimitive is const in QStyle, yet a draw can fill the
    // cache and raises the count.
    mutable RadioMarkCache cache;
    mutable int copies = 0;
};

// A mark of `state`; a disabled one takes the disabled colours, as a widget
// gives them.
QStyleOptionButton markOption(const QStyle& style, QStyle::State state, Qt::LayoutDirection direction,
                              const QPoint& place, QPalette palette)
{
    QStyleOptionButton option;
    option.state = state;
    option.direction = direction;
    // The group comes from State_Enabled alone, so a caller that wants Inactive must set it on the
    // returned option afterwards, as manyLooksInTurn does. The palette is a parameter by value, so
    // the caller's own stays as it is.
    palette.setCurrentColorGroup(state & QStyle::State_Enabled ? QPalette::Active : QPalette::Disabled);
    option.palette = palette;
    option.rect = QRect(place,
                        QSize(style.pixelMetric(QStyle::PM_ExclusiveIndicatorWidth),
                              style.pixelMetric(QStyle::PM_ExclusiveIndicatorHeight)));
    return option;
}

QImage blankImage(const QSize& size, qreal scale, QImage::Format format, const QColor& colour = Background)
{
    // The size is given in logical pixels: 60 x 50 at scale 1.5 makes an image of 90 x 75. With
    // the device pixel ratio set, painters go on using logical coordinates at any scale.
    QImage image((QSizeF(size) * scale).toSize(), format);
    image.setDevicePixelRatio(scale);
    image.fill(colour);
    return image;
}

// Marks at odd and even places, close together.
const QList<QPoint> Places = {{2, 2}, {19, 2}, {2, 21}, {37, 16}, {21, 27}};
// The furthest place is 37 across and 27 down, which leaves 23 pixels to the right and below it.
// Marks at these places thus keep clear of the image's edge, which is a case for refusal with its
// own test.
const QSize PlacesSize(60, 50);

// The scene of every state a user meets, on a window of one colour.
std::unique_ptr<QWidget> makeScene(QStyle* style)
{
    // The style is not owned by the widgets, so it must outlive the scene returned here. Callers
    // declare the style first, or let the scene go before the style.
    auto scene = std::make_unique<QWidget>();
    scene->setAutoFillBackground(true);
    QPalette palette = scene->palette();
    palette.setColor(QPalette::Window, Background);
    scene->setPalette(palette);
    auto* layout = new QVBoxLayout(scene.get());
    const auto add = [&](const QString& text, bool checked, bool enabled, Qt::LayoutDirection direction) {
        auto* button = new QRadioButton(text);
        // Radio buttons under one parent exclude each other by default, so checking \"Disabled
        // on\" would clear \"On\", and the scene would lose states it is meant to show.
        button->setAutoExclusive(false);
        button->setChecked(checked);
        button->setEnabled(enabled);
        button->setLayoutDirection(direction);
        layout->addWidget(button);
    };
    add(QStringLiteral("Off"), false, true, Qt::LeftToRight);
    add(QStringLiteral("On"), true, true, Qt::LeftToRight);
    add(QStringLiteral("Disabled off"), false, false, Qt::LeftToRight);
    add(QStringLiteral("Disabled on"), true, false, Qt::LeftToRight);
    add(QStringLiteral("Right to left off"), false, true, Qt::RightToLeft);
    add(QStringLiteral("Right to left on"), true, true, Qt::RightToLeft);
    scene->setStyle(style);
    // QWidget::setStyle does not reach child widgets, so without this loop the buttons would be
    // drawn by the application's style and the cache would see no marks.
    for (QWidget* child : scene->findChildren<QWidget*>())
        child->setStyle(style);
    // The size is fixed because partOfAWindow names its regions in these coordinates, and because
    // two scenes can be compared only at equal size.
    scene->resize(240, 220);
    return scene;
}

// The window's pixels as its backing store holds them after it is shown.
QImage shownPixels(QStyle* style)
{
    const std::unique_ptr<QWidget> scene = makeScene(style);
    scene->show();
    // A window that never shows gives a null image; shownWindow checks for that, so two failures
    // do not pass as equal pictures.
    if (!QTest::qWaitForWindowExposed(scene.get()))
        return {};
    return scene->screen()->grabWindow(scene->winId()).toImage();
}

// A style whose marks reach a pixel beyond their rectangle.
class SpillingStyle : public QProxyStyle {
public:
    SpillingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("fusion"))) {}
    // The extra pixel lies in the first column to the right of the rectangle, three rows below its
    // top. A copy limited to the rectangle would lose it.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (element == PE_IndicatorRadioButton)
            painter->fillRect(QRect(option->rect.topRight() + QPoint(1, 3), QSize(1, 1)), Qt::black);
    }
};

// How a painter is set up where a copy would not give the style's pixels.
enum class Setup { TwoColours, FractionalScale, PainterClip, ImageEdge, Opacity, Unpremultiplied, Rotated, HalfPixel };

} // namespace

// Lets Setup be stored in a QVariant, which is how a data column hands its values to QFETCH.
Q_DECLARE_METATYPE(Setup)

class TestRadioMarkCache : public QObject {
    Q_OBJECT
    std::unique_ptr<QStyle> fusion;

private slots:
    void initTestCase()
    {
        // Styles need the application object, which exists by the time this slot runs. The factory
        // returns null for a name it does not know.
        fusion.reset(QStyleFactory::create(QStringLiteral("fusion")));
        QVERIFY(fusion);
    }

    void copiesAreTheStylesPixels_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QImage::Format>("format");
        const QStyle::State enabled = QStyle::State_Enabled;
        const QStyle::State focus = QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
        // clang-format off
        const QList<std::pair<const char*, QStyle::State>> states = {
            {"off", enabled | QStyle::State_Off},
            {"on", enabled | QStyle::State_On},
            {"pressed off", enabled | QStyle::State_Off | QStyle::State_Sunken},
            {"pressed on", enabled | QStyle::State_On | QStyle::State_Sunken},
            {"hovered", enabled | QStyle::State_Off | QStyle::State_MouseOver},
            {"focus off", enabled | QStyle::State_Off | focus},
            {"focus on", enabled | QStyle::State_On | focus},
            {"disabled off", QStyle::State_Off},
            {"disabled on", QStyle::State_On},
        };
        // clang-format on
        for (const auto& [name, state] : states) {
            // Nine states, two directions, two scales and two formats make 72 rows, named like
            // \"pressed on rtl 200% rgb32\". The state travels as an int and is turned back into
            // QStyle::State in the test.
            for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
                for (const qreal scale : {1.0, 2.0}) {
                    for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
                        QTest::addRow("%s %s %d%% %s", name, direction == Qt::LeftToRight ? "ltr" : "rtl",
                                      int(scale * 100), format == QImage::Format_RGB32 ? "rgb32" : "argb32pm")
                            << int(state) << direction << scale << format;
                    }
                }
            }
        }
    }
    void copiesAreTheStylesPixels()
    {
        QFETCH(int, state);
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(qreal, scale);
        QFETCH(QImage::Format, format);
        QImage expected = blankImage(PlacesSize, scale, format);
        QImage actual = expected.copy();
        // One cache serves all five places, so the later marks test that a look already met comes
        // out right at another position, odd or even.
        RadioMarkCache cache;
        {
            // The block ends the painter before its image is compared; the one below does the same
            // for the copies.
            QPainter painter(&expected);
            for (const QPoint& place : Places) {
                const auto option = markOption(*fusion, QStyle::State(state), direction, place,
                                               fusion->standardPalette());
                fusion->drawPrimitive(QStyle::PE_IndicatorRadioButton, &option, &painter);
            }
        }
        {
            QPainter painter(&actual);
            for (const QPoint& place : Places) {
                const auto option = markOption(*fusion, QStyle::State(state), direction, place,
                                               fusion->standardPalette());
                // There is no fallback here: a refusal fails the test at once instead of leaving a
                // gap to be found in the pixels.
                QVERIFY(cache.draw(fusion.get(), &option, &painter, nullptr));
            }
        }
        QVERIFY(actual == expected);
    }

    // A copy stands for the style's drawing wherever the mark lands on whole
    // device pixels: along a row and a column longer than any window, at
    // every remainder of small steps.
    void copiesAnywhereInAWindow()
    {
        for (const qreal scale : {1.0, 2.0}) {
            for (const bool across : {true, false}) {
                const QSize size = across ? QSize(3000, 40) : QSize(40, 3000);
                QImage expected = blankImage(size, scale, QImage::Format_RGB32);
                QImage actual = expected.copy();
                RadioMarkCache cache;
                QPainter expectedPainter(&expected);
                QPainter actualPainter(&actual);
                // The bound leaves room for the largest shift and 16 pixels of mark, so i runs
                // from 0 to 123 and the last mark starts at 2958. The shifts repeat after 7 and 5
                // marks, so their pairs repeat after 35. For i = 8 the place is 195 along and 5
                // aside.
                for (int i = 0; 2 + 24 * i + 7 + 16 < 3000; ++i) {
                    const int along = 2 + 24 * i + i % 7;
                    const int aside = 2 + i % 5;
                    const QPoint place = across ? QPoint(along, aside) : QPoint(aside, along);
                    // On and off alternate, so the cache has to change between two looks at each
                    // step.
                    const QStyle::State state = QStyle::State_Enabled | (i % 2 ? QStyle::State_On : QStyle::State_Off);
                    const auto option = markOption(*fusion, state, Qt::LeftToRight, place, fusion->standardPalette());
                    fusion->drawPrimitive(QStyle::PE_IndicatorRadioButton, &option, &expectedPainter);
                    QVERIFY(cache.draw(fusion.get(), &option, &actualPainter, nullptr));
                }
                // These painters live in the same scope as the comparison, so they are ended by
                // hand before the images are read.
                expectedPainter.end();
                actualPainter.end();
                QVERIFY2(actual == expected,
                         qPrintable(QStringLiteral("%1 at %2 %").arg(across ? "across" : "down").arg(scale * 100)));
            }
        }
    }

    // More looks than are kept, in turn, each next to one that differs in
    // one thing only: every mark is its own look's.
    void manyLooksInTurn()
    {
        const QColor otherBackground(0x30, 0x40, 0x50);
        QPalette otherBase = fusion->standardPalette();
        otherBase.setColor(QPalette::Base, QColor(0xff, 0xf0, 0xc0));
        // Only the Inactive group differs from the standard palette. The same palette is then used
        // with Active and with Inactive, so a look told apart by palette but not by its current
        // group would get the wrong mark.
        QPalette inactiveWindow = fusion->standardPalette();
        inactiveWindow.setColor(QPalette::Inactive, QPalette::Window, QColor(0x80, 0x80, 0x80));
        const QStyle::State off = QStyle::State_Enabled | QStyle::State_Off;
        const QStyle::State focus = QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
        struct Look {
            QStyle::State state;
            QPalette palette;
            QPalette::ColorGroup group;
            QColor background;
        };
        // clang-format off
        const QList<Look> looks = {
            {off, fusion->standardPalette(), QPalette::Active, Background},
            {off, fusion->standardPalette(), QPalette::Active, otherBackground},
            {off, otherBase, QPalette::Active, otherBackground},
            {off | QStyle::State_Sunken, otherBase, QPalette::Active, otherBackground},
            {off, inactiveWindow, QPalette::Active, Background},
            {off, inactiveWindow, QPalette::Inactive, Background},
            {QStyle::State_Enabled | QStyle::State_On, inactiveWindow, QPalette::Inactive, Background},
            {QStyle::State_Enabled | QStyle::State_On, fusion->standardPalette(), QPalette::Active, Background},
            {QStyle::State_On, fusion->standardPalette(), QPalette::Disabled, Background},
            {QStyle::State_Off, fusion->standardPalette(), QPalette::Disabled, Background},
            {off | focus, fusion->standardPalette(), QPalette::Active, Background},
            {QStyle::State_Enabled | QStyle::State_On | focus, fusion->standardPalette(), QPalette::Active, Background},
        };
        // clang-format on
        QImage expected = blankImage(QSize(20 * int(looks.size()), 40), 1.0, QImage::Format_ARGB32_Premultiplied);
        QImage actual = expected.copy();
        RadioMarkCache cache;
        QPainter expectedPainter(&expected);
        QPainter actualPainter(&actual);
        int copies = 0;
        // In the second round each look returns after the eleven others have been drawn, so a look
        // dropped in between has to be made again correctly.
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < looks.size(); ++i) {
                const Look& look = looks[i];
                QStyleOptionButton option = markOption(*fusion, look.state, Qt::LeftToRight,
                                                       QPoint(3 + 20 * i, 3 + 20 * round), look.palette);
                // Replaces the group that markOption chose from the state; an enabled mark would
                // otherwise always be Active.
                option.palette.setCurrentColorGroup(look.group);
                // Both images get the look's ground, two pixels wider than the mark on each side,
                // so the mark lies on one colour. With marks 20 pixels apart the grounds must stay
                // narrow enough not to paint over a neighbour.
                for (QPainter* painter : {&expectedPainter, &actualPainter})
                    painter->fillRect(option.rect.adjusted(-2, -2, 2, 2), look.background);
                fusion->drawPrimitive(QStyle::PE_IndicatorRadioButton, &option, &expectedPainter);
                copies += cache.draw(fusion.get(), &option, &actualPainter, nullptr) ? 1 : 0;
            }
        }
        expectedPainter.end();
        actualPainter.end();
        // Twelve looks in two rounds must give 24 copies. A refused mark would also be missing
        // from the picture, but the count tells the reason.
        QCOMPARE(copies, 2 * looks.size());
        QVERIFY(actual == expected);
    }

    void leftToTheStyleWhereACopyCouldDiffer_data()
    {
        QTest::addColumn<Setup>("setup");
        // clang-format off
        QTest::newRow("two colours under the mark") << Setup::TwoColours;
        // At 1.5 the mark's place (2, 2) falls on device pixel 3, a whole one, so it is the scale
        // itself that is put to the test here.
        QTest::newRow("150 %") << Setup::FractionalScale;
        QTest::newRow("painter's clip") << Setup::PainterClip;
        QTest::newRow("at the image's edge") << Setup::ImageEdge;
        QTest::newRow("half opaque") << Setup::Opacity;
        QTest::newRow("colours not premultiplied") << Setup::Unpremultiplied;
        QTest::newRow("rotated") << Setup::Rotated;
        QTest::newRow("half a pixel over") << Setup::HalfPixel;
        // clang-format on
    }
    void leftToTheStyleWhereACopyCouldDiffer()
    {
        QFETCH(Setup, setup);
        QImage image = blankImage(PlacesSize, setup == Setup::FractionalScale ? 1.5 : 1.0,
                                  setup == Setup::Unpremultiplied ? QImage::Format_ARGB32
                                                                  : QImage::Format_ARGB32_Premultiplied);
        QPoint place = Places.first();
        if (setup == Setup::TwoColours)
            QPainter(&image).fillRect(QRect(place + QPoint(7, 0), QSize(1, 1)), Qt::white);
        // Moves the mark to x = 46, its left side 14 pixels from the image's right edge.
        if (setup == Setup::ImageEdge)
            place.setX(PlacesSize.width() - 14);
        // Taken after the white pixel is drawn, so that the comparison at the end shows what draw
        // did and nothing else.
        const QImage before = image.copy();
        RadioMarkCache cache;
        QPainter painter(&image);
        switch (setup) {
        // The clip ends at x = 10 while the mark starts at x = 2, so it cuts through the mark.
        case Setup::PainterClip: painter.setClipRect(QRect(0, 0, 10, 50)); break;
        case Setup::Opacity: painter.setOpacity(0.5); break;
        case Setup::Rotated:
            // Together the two steps take (x, y) to (50 - y, x), so the mark's corner (2, 2) lands
            // on (48, 2). Without the shift the mark would turn out of the image, and the refusal
            // would not be due to the rotation.
            painter.translate(50, 0);
            painter.rotate(90);
            break;
        case Setup::HalfPixel: painter.translate(0.5, 0); break;
        // The remaining setups are already in the image or in the place and need nothing from the
        // painter.
        default: break;
        }
        const auto option = markOption(*fusion, QStyle::State_Enabled | QStyle::State_On, Qt::LeftToRight, place,
                                       fusion->standardPalette());
        QVERIFY(!cache.draw(fusion.get(), &option, &painter, nullptr));
        painter.end();
        // A refusal must leave no trace, since the style then draws its half-transparent edges
        // over the same pixels.
        QVERIFY(image == before);
    }

    void notCopiedWhereTheStyleDrawsBeyondTheMark()
    {
        SpillingStyle spilling;
        QImage image = blankImage(PlacesSize, 1.0, QImage::Format_ARGB32_Premultiplied);
        const QImage before = image.copy();
        RadioMarkCache cache;
        QPainter painter(&image);
        for (const QPoint& place : Places) {
            const auto option = markOption(spilling, QStyle::State_Enabled | QStyle::State_Off, Qt::LeftToRight, place,
                                           fusion->standardPalette());
            // Each place must be refused, not just the first: having once met this look, the cache
            // may not copy it later.
            QVERIFY(!cache.draw(&spilling, &option, &painter, nullptr));
        }
        painter.end();
        QVERIFY(image == before);
    }

    void notCopiedIntoARecording()
    {
        QPicture recording;
        RadioMarkCache cache;
        QPainter painter(&recording);
        const auto option = markOption(*fusion, QStyle::State_Enabled | QStyle::State_Off, Qt::LeftToRight,
                                       Places.first(), fusion->standardPalette());
        // A QPicture records drawing commands instead of pixels and may be replayed at another
        // scale, where a copied image would not match what the style draws.
        QVERIFY(!cache.draw(fusion.get(), &option, &painter, nullptr));
    }

    // Part of a window painted anew: the pixels outside the part stay as
    // they were, here the window's colour where the style would draw.
    void partOfAWindow()
    {
        for (const qreal scale : {1.0, 2.0}) {
            CachingStyle caching;
            const std::unique_ptr<QWidget> expectedScene = makeScene(fusion.get());
            // The caching style is declared before the scene that uses it and so is destroyed
            // after it.
            const std::unique_ptr<QWidget> actualScene = makeScene(&caching);
            // Through the left half of the marks and the middle of some.
            QRegion part(QRect(0, 0, 18, 220));
            part += QRect(0, 70, 240, 9);
            // This strip at the right edge is there for the right-to-left buttons, whose marks
            // stand on that side.
            part += QRect(225, 0, 15, 220);
            QImage expected = blankImage(expectedScene->size(), scale, QImage::Format_ARGB32_Premultiplied);
            QImage actual = expected.copy();
            // The region's bounds start at (0, 0), so the scene is rendered unshifted and both
            // images keep the window's coordinates.
            expectedScene->render(&expected, {}, part);
            actualScene->render(&actual, {}, part);
            // Without at least one copy the comparison would set the style against itself and
            // prove nothing.
            QVERIFY(caching.copies > 0);
            QVERIFY2(actual == expected, qPrintable(QStringLiteral("at %1 %").arg(scale * 100)));
        }
    }

    void shownWindow()
    {
        CachingStyle caching;
        // The two windows are shown one after the other, the first gone before the second appears,
        // so neither can cover the other.
        const QImage expected = shownPixels(fusion.get());
        const QImage actual = shownPixels(&caching);
        QVERIFY(!expected.isNull());
        // Copied at whole scales; drawn by the style at 150 %.
        const qreal scale = expected.devicePixelRatio();
        // At a ratio of 1.5 floor gives 1, so no copies are demanded; the pictures must still be
        // equal.
        if (scale == std::floor(scale))
            QVERIFY(caching.copies > 0);
        // Compared before the pixels because it names both sizes on failure; it also catches a
        // second window that did not show, whose image is null.
        QCOMPARE(actual.size(), expected.size());
        QVERIFY(actual == expected);
    }
};

// Widgets and styles need a QApplication, which this macro creates before the tests run.
QTEST_MAIN(TestRadioMarkCache)
#include "test_radio_mark_cache.moc"
