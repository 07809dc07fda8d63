/*
 * Checks the integer arithmetic that scales design sizes to a screen's density. MulDiv multiplies
 * before it divides and rounds to the nearest integer, with -1 as its answer when there is no
 * usable result. ScaleDimension is checked with the window's two design widths, which stay
 * unchanged at 96 dpi.
 */
#include "ui/dpi.h"

#include <QTest>

#include <climits>

using vandrel::ui::MulDiv;
using vandrel::ui::ScaleDimension;

class TestDpi : public QObject {
    Q_OBJECT
private slots:
    void mulDiv_data()
    {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("c");
        QTest::addColumn<int>("expected");
        QTest::newRow("exact") << 370 << 144 << 96 << 555;
        // 370 * 120 / 96 is 462.5, which becomes 463.
        QTest::newRow("half rounds up") << 370 << 120 << 96 << 463;
        QTest::newRow("below half rounds down") << 1 << 47 << 96 << 0;
        QTest::newRow("half of a negative rounds away from zero") << -370 << 120 << 96 << -463;
        QTest::newRow("negative divisor") << 370 << 120 << -96 << -463;
        QTest::newRow("two negatives") << -370 << 120 << -96 << 463;
        // The product is 10,000,000,000, too large for an int, though the quotient fits.
        QTest::newRow("product beyond 32 bits") << 100000 << 100000 << 100000 << 100000;
        QTest::newRow("zero divisor") << 5 << 7 << 0 << -1;
        QTest::newRow("result too large") << INT_MAX << 2 << 1 << -1;
        // The exact quotient would fit an int, yet -1 is expected here as well.
        QTest::newRow("INT_MIN times one") << INT_MIN << 1 << 1 << -1;
    }
    void mulDiv()
    {
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(int, c);
        QFETCH(int, expected);
        QCOMPARE(MulDiv(a, b, c), expected);
    }

    void windowWidths_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("narrow");
        QTest::addColumn<int>("wide");
        QTest::newRow("96") << 96 << 370 << 594;
        QTest::newRow("120") << 120 << 463 << 743;
        QTest::newRow("144") << 144 << 555 << 891;
        // Both widths land on a half, 647.5 and 1039.5, and both round up.
        QTest::newRow("168") << 168 << 648 << 1040;
        QTest::newRow("192") << 192 << 740 << 1188;
        // A density that could not be read keeps the design size instead of
        // a window of width 0.
        QTest::newRow("unknown density") << 0 << 370 << 594;
    }
    void windowWidths()
    {
        QFETCH(int, dpi);
        QFETCH(int, narrow);
        QFETCH(int, wide);
        QCOMPARE(ScaleDimension(370, dpi), narrow);
        QCOMPARE(ScaleDimension(594, dpi), wide);
    }
};

QTEST_APPLESS_MAIN(TestDpi)
#include "test_dpi.moc"
