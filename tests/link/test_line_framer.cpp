// The CR framer: lines in order, empty lines, no CR, stale lines, and a line
// too long to keep, which is one line, cut and marked, never several.

#include "link/line_framer.h"

#include <QTest>

using vandrel::link::FramedLine;
using vandrel::link::LineFramer;

namespace {

QByteArrayList texts(const QList<FramedLine>& lines)
{
    QByteArrayList out;
    for (const FramedLine& line : lines)
        out.append(line.bytes);
    return out;
}

} // namespace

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
        QList<FramedLine> got;
        for (const QByteArray& c : chunks)
            got += framer.feed(c, 0);
        QCOMPARE(texts(got), lines);
        for (const FramedLine& line : got)
            QVERIFY(!line.cut);
        QCOMPARE(framer.pendingSize(), pending);
    }

    void staleLineIsDroppedAfterItsTimeOut()
    {
        LineFramer framer;
        QVERIFY(framer.feed("noi", 1000).isEmpty());
        QCOMPARE(texts(framer.feed("se\r", 1000 + LineFramer::kStaleMs - 1)), QByteArrayList{"noise\r"});
        QVERIFY(framer.feed("old", 5000).isEmpty());
        // Counted from the line's first byte, not its last.
        QVERIFY(framer.feed("er", 5000 + LineFramer::kStaleMs - 10).isEmpty());
        QCOMPARE(texts(framer.feed("OK\r", 5000 + LineFramer::kStaleMs)), QByteArrayList{"OK\r"});
    }

    // A device that answers with 5000 digits gives one line: its start,
    // marked, and nothing of the rest up to its CR; the next line is whole.
    // Split or not, the result is the same.
    void longLineIsOneCutLine_data()
    {
        QTest::addColumn<int>("chunkSize");
        QTest::newRow("one chunk") << 100000;
        QTest::newRow("byte by byte") << 1;
        QTest::newRow("odd chunks") << 997;
    }
    void longLineIsOneCutLine()
    {
        QFETCH(int, chunkSize);
        LineFramer framer;
        const QByteArray input = QByteArray(5000, '0') + "4\rOK\r";
        QList<FramedLine> got;
        for (qsizetype i = 0; i < input.size(); i += chunkSize)
            got += framer.feed(input.mid(i, chunkSize), 0);
        QCOMPARE(got.size(), 2);
        QVERIFY(got[0].cut);
        QCOMPARE(got[0].bytes, QByteArray(LineFramer::kMaxLine, '0'));
        QCOMPARE(got[1], (FramedLine{"OK\r", false}));
        QCOMPARE(framer.pendingSize(), 0);
    }

    // A stream without any CR gives one cut line per stale period, and
    // memory stays bounded.
    void endlessStreamStaysBounded()
    {
        LineFramer framer;
        const QByteArray chunk(LineFramer::kMaxLine, 'x');
        QCOMPARE(framer.feed(chunk, 0).size(), 1);
        for (int i = 1; i < 50; ++i)
            QVERIFY(framer.feed(chunk, i).isEmpty());
        QCOMPARE(framer.pendingSize(), 0);
        const QList<FramedLine> later = framer.feed(chunk, LineFramer::kStaleMs);
        QCOMPARE(later.size(), 1);
        QVERIFY(later[0].cut);
    }

    void resetForgetsTheUnfinishedLine()
    {
        LineFramer framer;
        framer.feed("garb", 0);
        framer.reset();
        QCOMPARE(texts(framer.feed("OK\r", 0)), QByteArrayList{"OK\r"});
        framer.feed(QByteArray(LineFramer::kMaxLine + 3, 'y'), 0);
        framer.reset();
        QCOMPARE(texts(framer.feed("OK\r", 0)), QByteArrayList{"OK\r"});
    }
};

QTEST_APPLESS_MAIN(TestLineFramer)
#include "test_line_framer.moc"
