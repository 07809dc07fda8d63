// Where the window opens: centred on its screen, inside the free area, at any
// scale (sizes here are in Qt's device-independent pixels, as the window
// gives them: a 1280 x 1024 screen at 200 % is 640 x 512).

#include "ui/window_placement.h"

#include <QTest>

using vandrel::ui::openingFrame;

class TestWindowPlacement : public QObject {
    Q_OBJECT
private slots:
    // clang-format off
    void openingFrame_data()
    {
        QTest::addColumn<QSize>("whole");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("expected");
        // The narrow window with a frame of 8 units and a title bar of 23.
        const QSize narrow(370, 539 + 31);
        QTest::newRow("fits: centred on the screen")
            << narrow << QRect(0, 0, 1920, 1080) << QRect(0, 0, 1920, 1040) << QRect(775, 255, 370, 570);
        QTest::newRow("200 % on 1280 x 1024: as high as the free area, title bar on it")
            << narrow << QRect(0, 0, 640, 512) << QRect(0, 0, 640, 488) << QRect(135, 0, 370, 488);
        QTest::newRow("panel at the top: moved below it")
            << narrow << QRect(0, 0, 1024, 600) << QRect(0, 40, 1024, 560) << QRect(327, 40, 370, 560);
        QTest::newRow("centred, it would reach under a bottom panel")
            << narrow << QRect(0, 0, 1024, 600) << QRect(0, 0, 1024, 580) << QRect(327, 10, 370, 570);
        QTest::newRow("screen right of the first one")
            << narrow << QRect(1920, 0, 1280, 1024) << QRect(1920, 0, 1280, 1024) << QRect(2375, 227, 370, 570);
        QTest::newRow("screen left of and above the first one")
            << narrow << QRect(-1280, -1024, 1280, 1024) << QRect(-1280, -1024, 1280, 1000)
            << QRect(-825, -797, 370, 570);
        QTest::newRow("wider than the free area: as wide")
            << QSize(1188 + 32, 1078 + 62) << QRect(0, 0, 1280, 1024) << QRect(0, 0, 1200, 1024)
            << QRect(0, 0, 1200, 1024);
        QTest::newRow("no free area told: the screen counts")
            << narrow << QRect(0, 0, 800, 600) << QRect() << QRect(215, 15, 370, 570);
        QTest::newRow("a screen without size: left as it is")
            << narrow << QRect(0, 0, 0, 0) << QRect() << QRect(QPoint(0, 0), narrow);
    }
    // clang-format on
    void openingFrame()
    {
        QFETCH(QSize, whole);
        QFETCH(QRect, screen);
        QFETCH(QRect, available);
        QFETCH(QRect, expected);
        const QRect frame = ::openingFrame(whole, screen, available);
        QCOMPARE(frame, expected);
        if (!available.isEmpty())
            QVERIFY(available.contains(frame));
    }

    // Qt makes a width w of its own qRound(w * ratio) device pixels wide, so
    // at 125 % and 150 % some client widths have no w: the narrower one
    // serves there, never a wider one.
    void logicalWidthFor_data()
    {
        QTest::addColumn<int>("devicePixels");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("exact");
        QTest::newRow("100 %") << 354 << 1.0 << 354 << true;
        QTest::newRow("125 %, a quarter above") << 449 << 1.25 << 359 << true;
        QTest::newRow("125 %, a half rounds up") << 443 << 1.25 << 354 << true;
        QTest::newRow("125 %, between 446 and 448") << 447 << 1.25 << 357 << false;
        QTest::newRow("150 %, a half rounds up") << 533 << 1.5 << 355 << true;
        QTest::newRow("150 %, between 534 and 536") << 535 << 1.5 << 356 << false;
        QTest::newRow("200 %, odd") << 709 << 2.0 << 354 << false;
        QTest::newRow("50 %") << 185 << 0.5 << 370 << true;
        QTest::newRow("nothing") << 0 << 1.25 << 1 << false;
    }
    void logicalWidthFor()
    {
        QFETCH(int, devicePixels);
        QFETCH(double, ratio);
        QFETCH(int, width);
        QFETCH(bool, exact);
        const vandrel::ui::LogicalWidth found = vandrel::ui::logicalWidthFor(devicePixels, ratio);
        QCOMPARE(found.width, width);
        QCOMPARE(found.exact, exact);
    }
};

QTEST_MAIN(TestWindowPlacement)
#include "test_window_placement.moc"
