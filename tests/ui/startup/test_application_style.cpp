// The application's style draws exactly what the style under it draws, and
// reads the toolbar's overflow icon only when it is used.

#include "ui/startup/application_style.h"
#include "ui/bundled_icons.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QPointer>
#include <QRadioButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace vandrel::ui;
using vandrel::ui::test::bundledIcons;

namespace {

// The style the application would take by itself, counting how often it is
// asked for the overflow icons.
class CountingStyle : public QProxyStyle {
public:
    // QProxyStyle takes ownership of the style created here, so it is deleted together with this
    // one.
    explicit CountingStyle(const QString& base) : QProxyStyle(QStyleFactory::create(base)) {}
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option, const QWidget* widget) const override
    {
        // Counted before forwarding, and only for the icons that isDeferredStandardIcon() accepts;
        // requests for other icons pass through and leave the count alone.
        if (isDeferredStandardIcon(standardIcon))
            ++asked;
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    }
    // Mutable because standardIcon() is const and still has to count.
    mutable int asked = 0;
};

// The window as a user first sees it, group frames of every kind: with a
// caption, without one, with a check box, and radio buttons in a frame in
// each state a user sees without the mouse (those in the window are not
// checked until it is filled).
std::unique_ptr<QWidget> makeScene()
{
    // Adding a widget to the layout makes it a child of the scene, so deleting the scene deletes
    // everything created with new below.
    auto scene = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(scene.get());
    WindowServices services;
    services.iconSources = bundledIcons();
    auto* window = new TfrmMain(std::move(services));
    window->setNarrowAtStartup();
    layout->addWidget(window);
    layout->addWidget(new QGroupBox(QStringLiteral("Caption")));
    layout->addWidget(new QGroupBox);
    auto* checkable = new QGroupBox(QStringLiteral("Checked"));
    checkable->setCheckable(true);
    layout->addWidget(checkable);
    auto* radios = new QGroupBox(QStringLiteral("Radio buttons"));
    auto* radioLayout = new QVBoxLayout(radios);
    // Two enabled states, two directions and two checked states give eight buttons.
    for (const bool enabled : {true, false}) {
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            for (const bool checked : {false, true}) {
                auto* button = new QRadioButton(QStringLiteral("Radio"));
                // Radio buttons with the same parent exclude one another by default, so checking
                // one would uncheck the one before and only one of the four checked buttons would
                // stay so.
                button->setAutoExclusive(false);
                button->setChecked(checked);
                button->setEnabled(enabled);
                button->setLayoutDirection(direction);
                radioLayout->addWidget(button);
            }
        }
    }
    layout->addWidget(radios);
    // Takes the larger value in each dimension: a size hint of 500 by 700 would give 500 by 900.
    scene->resize(scene->sizeHint().expandedTo(QSize(400, 900)));
    return scene;
}

// Draws the widget into an image measured in device pixels: 400 by 900 at a scale of 1.25 becomes
// 500 by 1125. The device pixel ratio then lets the widget paint in its own logical coordinates.
QImage render(QWidget& widget, qreal scale, QImage::Format format)
{
    QImage image((QSizeF(widget.size()) * scale).toSize(), format);
    image.setDevicePixelRatio(scale);
    // A new QImage holds uninitialised memory. With a fixed fill, pixels that the widget leaves
    // unpainted are equal in both images instead of differing at random.
    image.fill(Qt::magenta);
    widget.render(&image);
    return image;
}

} // namespace

class TestApplicationStyle : public QObject {
    Q_OBJECT
    // The name of the style the application takes by itself.
    QString baseName;

private slots:
    void initTestCase()
    {
        // Read before any test replaces the application's style; the tests use this name to create
        // the style anew.
        baseName = QApplication::style()->name();
        QVERIFY(!baseName.isEmpty());
    }

    void drawsWhatTheStyleUnderItDraws_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QImage::Format>("format");
        // clang-format off
        QTest::newRow("100 %") << 1.0 << QImage::Format_ARGB32_Premultiplied;
        QTest::newRow("125 %") << 1.25 << QImage::Format_ARGB32_Premultiplied;
        QTest::newRow("150 %") << 1.5 << QImage::Format_ARGB32_Premultiplied;
        QTest::newRow("200 %") << 2.0 << QImage::Format_ARGB32_Premultiplied;
        // A window's own pixels, without transparency.
        QTest::newRow("100 % opaque") << 1.0 << QImage::Format_RGB32;
        QTest::newRow("200 % opaque") << 2.0 << QImage::Format_RGB32;
        // clang-format on
    }
    void drawsWhatTheStyleUnderItDraws()
    {
        QFETCH(qreal, scale);
        QFETCH(QImage::Format, format);
        // An earlier row leaves ApplicationStyle installed, so each row first goes back to the
        // plain style. Otherwise the expected image would be drawn by the style under test.
        QApplication::setStyle(QStyleFactory::create(baseName));
        QCOMPARE(QApplication::style()->name(), baseName);
        QImage expected;
        {
            // Each scene is built after its style is set and destroyed before the next change, so
            // both images come from new widgets that have known only one style.
            const std::unique_ptr<QWidget> scene = makeScene();
            expected = render(*scene, scale, format);
        }
        installApplicationStyle();
        QVERIFY(qobject_cast<ApplicationStyle*>(QApplication::style()));
        QImage actual;
        {
            const std::unique_ptr<QWidget> scene = makeScene();
            actual = render(*scene, scale, format);
        }
        // Sizes are compared first, so that a difference in layout is reported with its numbers
        // and not just as unequal images.
        QCOMPARE(actual.size(), expected.size());
        QVERIFY(actual == expected);
    }

    void overflowIconReadWhenFirstUsed()
    {
        auto* counting = new CountingStyle(baseName);
        // Becomes null if the counting style is deleted, which the last check uses to show that it
        // lived through the whole test.
        const QPointer<CountingStyle> watch(counting);
        ApplicationStyle style(counting);
        for (const auto standardIcon :
             {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
            counting->asked = 0;
            const QIcon icon = style.standardIcon(standardIcon);
            // Copied before either icon is used. The copy is used first and the original
            // afterwards, and the count must still be one, so both have to share a single read.
            const QIcon copy = icon;
            QVERIFY(!icon.isNull());
            QCOMPARE(counting->asked, 0);

            // Asks the style beneath the counting one, so fetching the reference icon does not
            // raise the count.
            const QIcon real = counting->baseStyle()->standardIcon(standardIcon);
            QCOMPARE(copy.availableSizes(), real.availableSizes());
            QCOMPARE(counting->asked, 1);
            for (const int size : {8, 12, 16, 32}) {
                for (const qreal scale : {1.0, 1.5, 2.0}) {
                    const QSize logical(size, size);
                    QCOMPARE(icon.actualSize(logical), real.actualSize(logical));
                    // The size is logical: 12 at a scale of 1.5 asks for up to 18 device pixels.
                    const QPixmap pixmap = icon.pixmap(logical, scale);
                    const QPixmap wanted = real.pixmap(logical, scale);
                    QCOMPARE(pixmap.size(), wanted.size());
                    QCOMPARE(pixmap.devicePixelRatio(), wanted.devicePixelRatio());
                    QVERIFY(pixmap.toImage() == wanted.toImage());
                }
            }
            QCOMPARE(counting->asked, 1);
        }
        // Other icons come at once, as the style under it gives them.
        counting->asked = 0;
        QVERIFY(!style.standardIcon(QStyle::SP_MessageBoxWarning).isNull());
        // The count moves only for deferred icons, so zero here shows that the warning icon is not
        // one of them, not that the style was left unasked.
        QCOMPARE(counting->asked, 0);
        QVERIFY(watch);
    }

    void overflowIconKeepsTheDirection()
    {
        ApplicationStyle style(QStyleFactory::create(baseName));
        QStyleOption option;
        option.direction = Qt::RightToLeft;
        // The option is given only with this request, while the picture is first needed at
        // pixmap() below, so the direction has to be remembered in between.
        const QIcon icon = style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &option);
        const QIcon real = style.baseStyle()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &option);
        QVERIFY(icon.pixmap(16).toImage() == real.pixmap(16).toImage());
        // The two directions must look different, or the comparison above would also pass for an
        // icon that had lost its direction.
        const QIcon leftToRight = style.baseStyle()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
        QVERIFY(icon.pixmap(16).toImage() != leftToRight.pixmap(16).toImage());
    }

    void overflowIconOutlivesItsStyle()
    {
        QIcon icon;
        QIcon real;
        {
            ApplicationStyle style(QStyleFactory::create(baseName));
            // Only fetched here, not drawn: its first use comes after the block has destroyed the
            // style, so the icon must not depend on that object still existing.
            icon = style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
            real = style.baseStyle()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
        }
        QVERIFY(icon.pixmap(16).toImage() == real.pixmap(16).toImage());
    }
};

QTEST_MAIN(TestApplicationStyle)
#include "test_application_style.moc"
