// The application's style draws exactly what the style under it draws, and
// reads the toolbar's overflow icon only when it is used.

#include "ui/application_style.h"
#include "ui/bundled_icons.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QPointer>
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
    explicit CountingStyle(const QString& base) : QProxyStyle(QStyleFactory::create(base)) {}
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option, const QWidget* widget) const override
    {
        // Only the deferred icons are counted, so requests for other icons pass through without
        // disturbing the count.
        if (isDeferredStandardIcon(standardIcon))
            ++asked;
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    }
    mutable int asked = 0;
};

// The window as a user first sees it, and group frames of every kind: with a
// caption, without one, with a check box.
std::unique_ptr<QWidget> makeScene()
{
    // The scene owns everything: adding a widget to its layout makes the widget a child, so
    // freeing the returned pointer frees the window and the group boxes too.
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
    scene->resize(scene->sizeHint().expandedTo(QSize(400, 900)));
    return scene;
}

QImage render(QWidget& widget, qreal scale)
{
    // The image is sized in device pixels, so a 400 by 900 widget at 1.25 needs 500 by 1125. The
    // ratio set next lets the widget still paint in its logical coordinates.
    QImage image((QSizeF(widget.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    // A new QImage holds uninitialised memory. Without the fill, pixels the widget leaves
    // unpainted could differ between two renders that are otherwise equal.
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
        // Taken before any test installs the application's own style, because later tests build
        // the plain style again from this name.
        baseName = QApplication::style()->name();
        QVERIFY(!baseName.isEmpty());
    }

    void drawsWhatTheStyleUnderItDraws_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::newRow("100 %") << 1.0;
        QTest::newRow("125 %") << 1.25;
        QTest::newRow("150 %") << 1.5;
        QTest::newRow("200 %") << 2.0;
    }
    void drawsWhatTheStyleUnderItDraws()
    {
        QFETCH(qreal, scale);
        // The row before left ApplicationStyle installed, so each row first goes back to the plain
        // style to get its reference image.
        QApplication::setStyle(QStyleFactory::create(baseName));
        QCOMPARE(QApplication::style()->name(), baseName);
        QImage expected;
        {
            // The scene is gone before the style changes, and the second one is built afresh.
            // Neither image then shows a window that was switched from one style to the other
            // while alive.
            const std::unique_ptr<QWidget> scene = makeScene();
            expected = render(*scene, scale);
        }
        installApplicationStyle();
        QVERIFY(qobject_cast<ApplicationStyle*>(QApplication::style()));
        QImage actual;
        {
            const std::unique_ptr<QWidget> scene = makeScene();
            actual = render(*scene, scale);
        }
        QCOMPARE(actual.size(), expected.size());
        QVERIFY(actual == expected);
    }

    void overflowIconReadWhenFirstUsed()
    {
        auto* counting = new CountingStyle(baseName);
        // A proxy style owns its base, so nothing here deletes the counting style. The guarded
        // pointer turns null if it is destroyed early, which the last check of this test would
        // show.
        const QPointer<CountingStyle> watch(counting);
        ApplicationStyle style(counting);
        for (const auto standardIcon :
             {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
            counting->asked = 0;
            const QIcon icon = style.standardIcon(standardIcon);
            const QIcon copy = icon;
            QVERIFY(!icon.isNull());
            // Fetching the icon, copying it and asking whether it is null must all leave the style
            // under it unasked.
            QCOMPARE(counting->asked, 0);

            // Taken from below the counting style, so this reference does not raise the count and
            // the single request seen next belongs to the copy.
            const QIcon real = counting->baseStyle()->standardIcon(standardIcon);
            QCOMPARE(copy.availableSizes(), real.availableSizes());
            QCOMPARE(counting->asked, 1);
            for (const int size : {8, 12, 16, 32}) {
                for (const qreal scale : {1.0, 1.5, 2.0}) {
                    const QSize logical(size, size);
                    QCOMPARE(icon.actualSize(logical), real.actualSize(logical));
                    const QPixmap pixmap = icon.pixmap(logical, scale);
                    const QPixmap wanted = real.pixmap(logical, scale);
                    QCOMPARE(pixmap.size(), wanted.size());
                    QCOMPARE(pixmap.devicePixelRatio(), wanted.devicePixelRatio());
                    QVERIFY(pixmap.toImage() == wanted.toImage());
                }
            }
            // The copy caused the one read, and the original then served every size and scale
            // without another, because copies of a QIcon share one engine.
            QCOMPARE(counting->asked, 1);
        }
        // Other icons come at once, as the style under it gives them.
        counting->asked = 0;
        QVERIFY(!style.standardIcon(QStyle::SP_MessageBoxWarning).isNull());
        QCOMPARE(counting->asked, 0);
        QVERIFY(watch);
    }

    void overflowIconKeepsTheDirection()
    {
        ApplicationStyle style(QStyleFactory::create(baseName));
        QStyleOption option;
        option.direction = Qt::RightToLeft;
        const QIcon icon = style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &option);
        const QIcon real = style.baseStyle()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &option);
        // The icon is first drawn here, after the call that received the option, so the
        // right-to-left direction must have been kept until now.
        QVERIFY(icon.pixmap(16).toImage() == real.pixmap(16).toImage());
        const QIcon leftToRight = style.baseStyle()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
        // Shows that the direction matters for this icon; if both arrows looked alike, the
        // comparison above would prove nothing.
        QVERIFY(icon.pixmap(16).toImage() != leftToRight.pixmap(16).toImage());
    }

    void overflowIconOutlivesItsStyle()
    {
        QIcon icon;
        QIcon real;
        {
            // The icon is not drawn inside this block, so its first use comes after the style and
            // its base are destroyed.
            ApplicationStyle style(QStyleFactory::create(baseName));
            icon = style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
            real = style.baseStyle()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
        }
        QVERIFY(icon.pixmap(16).toImage() == real.pixmap(16).toImage());
    }
};

QTEST_MAIN(TestApplicationStyle)
#include "test_application_style.moc"
