// The CR framer: lines in order, empty lines, no CR, stale lines, the cap.

#include "link/line_framer.h"

#include <QTest>

using vandrel::link::LineFramer;

class TestLineFramer : public QObject {
    Q_OBJECT
private slots:
    void lines_data()
    {
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::addColumn<QByteArrayList>("lines");
        QTest::addColumn<int>("pending");
        QTest::newRow("one line") << QByteArrayList{"OK\r"} << QByteArrayList{"OK\r"} << 0;
        QTest::newRow("two in one chunk") << QByteArrayList{"4\rOK\r"} << QByteArrayList{"4\r", "OK\r"} << 0;
        QTest::newRow("split across chunks") << QByteArrayList{"O", "K", "\r1"} << QByteArrayList{"OK\r"} << 1;
        QTest::newRow("empty line") << QByteArrayList{"\r\r"} << QByteArrayList{"\r", "\r"} << 0;
        QTest::newRow("no CR runs nothing") << QByteArrayList{"OK", " "} << QByteArrayList{} << 3;
        QTest::newRow("LF stays in the line") << QByteArrayList{"\nOK\r"} << QByteArrayList{"\nOK\r"} << 0;
    }
    void lines()
    {
        QFETCH(QByteArrayList, chunks);
        QFETCH(QByteArrayList, lines);
        QFETCH(int, pending);
        LineFramer framer;
        QByteArrayList got;
        for (const QByteArray& c : chunks)
            got += framer.feed(c, 0);
        QCOMPARE(got, lines);
        QCOMPARE(framer.pendingSize(), pending);
    }

    void staleLineIsDroppedAfterItsTimeOut()
    {
        LineFramer framer;
        QVERIFY(framer.feed("noi", 1000).isEmpty());
        QCOMPARE(framer.feed("se\r", 1000 + LineFramer::kStaleMs - 1), QByteArrayList{"noise\r"});
        QVERIFY(framer.feed("old", 5000).isEmpty());
        // Counted from the line's first byte, not its last.
        QVERIFY(framer.feed("er", 5000 + LineFramer::kStaleMs - 10).isEmpty());
        QCOMPARE(framer.feed("OK\r", 5000 + LineFramer::kStaleMs), QByteArrayList{"OK\r"});
    }

    void longLineIsCutAtTheCap()
    {
        LineFramer framer;
        const QByteArray flood(LineFramer::kMaxLine * 2 + 10, 'x');
        const QByteArrayList got = framer.feed(flood, 0);
        QCOMPARE(got.size(), 2);
        QCOMPARE(got[0].size(), LineFramer::kMaxLine);
        QCOMPARE(framer.pendingSize(), 10);
        QCOMPARE(framer.feed("\r", 0), QByteArrayList{QByteArray(10, 'x') + '\r'});
    }

    void resetForgetsTheUnfinishedLine()
    {
        LineFramer framer;
        framer.feed("garb", 0);
        framer.reset();
        QCOMPARE(framer.feed("OK\r", 0), QByteArrayList{"OK\r"});
    }
};

QTEST_APPLESS_MAIN(TestLineFramer)
#include "test_line_framer.moc"
