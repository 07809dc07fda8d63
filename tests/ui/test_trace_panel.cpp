// The trace panel on a window of its own: the lines as the trace shows
// them, the erase button, the batching of lines, the view that follows the
// last line, the lines kept, and the widths the check box asks of the window.

#include "ui/trace_panel.h"
#include "support/window_parts.h"
#include "support/window_shown.h"

#include <QAccessible>
#include <QCheckBox>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <utility>

using namespace vandrel::ui;

class TestTracePanel : public QObject {
    Q_OBJECT
private:
    // A window at 96 dpi whose whole width is its client width plus a frame
    // of 16 units, as the rule assumes.
    std::unique_ptr<QWidget> window;
    TracePanel* panel = nullptr;
    // What the panel asked of the window: whole width in design units, and
    // the client area's limit.
    QList<std::pair<int, int>> asked;

    template <typename T> T* named(const char* name) const { return vandrel::test::part<T>(*window, name); }
    QPlainTextEdit* memo() const { return named<QPlainTextEdit>("TraceMemo"); }
    void erase() const { named<QPushButton>("ClearButton")->click(); }
    void showActive() { vandrel::test::showActive(*window); }

private slots:
    void init()
    {
        window = std::make_unique<QWidget>();
        window->resize(578, 539);
        asked.clear();
        panel = new TracePanel({
            *window,
            [](int left, int top, int width, int height) { return QRect(left, top, width, height); },
            [this](int designWidth, int clientLimit) {
                asked.append({designWidth, clientLimit});
                const int client = designWidth - 16;
                window->resize(clientLimit > 0 ? std::min(client, clientLimit) : client, window->height());
            },
        });
    }
    void cleanup() { window.reset(); }

    // The check box switches between the two widths of the whole window; the
    // narrow one keeps the trace's left edge out of the client area, also
    // where the frame is thinner than the design's.
    void checkBoxAsksForTheWidths()
    {
        panel->startNarrow();
        QVERIFY(!panel->showTrace());
        auto* check = named<QCheckBox>("TraceCheckbox");
        QVERIFY(!check->isChecked());
        QTest::mouseClick(check, Qt::LeftButton);
        QVERIFY(panel->showTrace());
        QTest::mouseClick(check, Qt::LeftButton);
        QVERIFY(!panel->showTrace());
        const int traceLeft = memo()->x();
        QCOMPARE(traceLeft, 363);
        QCOMPARE(asked, (QList<std::pair<int, int>>{{370, traceLeft}, {594, 0}, {370, traceLeft}}));
        QVERIFY(window->width() <= traceLeft);
    }

    void traceStartsWithOneEmptyLine()
    {
        QCOMPARE(memo()->toPlainText(), QStringLiteral("\n"));
        panel->appendTrace(QStringLiteral("Enter AT mode\r"));
        panel->appendTrace(QStringLiteral("OK"));
        QCOMPARE(memo()->toPlainText(), QStringLiteral("\nEnter AT mode\nOK\n"));
        // Appended lines cannot be undone.
        QVERIFY(!memo()->document()->isUndoAvailable());
    }

    void eraseThenAppendGivesTheFirstLine()
    {
        QTest::mouseClick(named<QPushButton>("ClearButton"), Qt::LeftButton);
        QCOMPARE(memo()->toPlainText(), QString());
        erase();
        QCOMPARE(memo()->toPlainText(), QString());
        panel->appendTrace(QStringLiteral("Read parameters.."));
        QCOMPARE(memo()->toPlainText(), QStringLiteral("Read parameters..\n"));
        QCOMPARE(memo()->document()->firstBlock().text(), QStringLiteral("Read parameters.."));
    }

    void typedTextStays_data()
    {
        QTest::addColumn<bool>("pressReturn");
        QTest::addColumn<QString>("expected");
        QTest::newRow("without line break") << false << "note\nA\nB";
        QTest::newRow("ending in a line break") << true << "note\nA\nB\n";
    }
    void typedTextStays()
    {
        QFETCH(bool, pressReturn);
        QFETCH(QString, expected);
        showActive();
        erase();
        memo()->setFocus();
        QTest::keyClicks(memo(), QStringLiteral("note"));
        if (pressReturn)
            QTest::keyClick(memo(), Qt::Key_Return);
        panel->appendTrace(QStringLiteral("A"));
        panel->appendTrace(QStringLiteral("B"));
        QCOMPARE(memo()->toPlainText(), expected);
    }

    void lineBreaksInsideALine()
    {
        erase();
        panel->appendTrace(QStringLiteral("one\r\ntwo"));
        panel->appendTrace(QStringLiteral("a\rb\nc"));
        panel->appendTrace(QString());
        panel->appendTrace(QStringLiteral("end"));
        QCOMPARE(memo()->toPlainText(), QStringLiteral("one\ntwo\na<CR>b<LF>c\n\nend\n"));
    }

    // A device's bytes reach the trace and its accessible text whole: a
    // NUL neither ends the text nor hides what follows it.
    void deviceBytesAreShownWhole()
    {
        erase();
        const QString line = QString::fromLatin1("4\0\x1B\a", 4) + QString(200, u'x') + QStringLiteral("\u202Eend\r");
        panel->appendTrace(line);
        const QString shown = QStringLiteral("4<NUL><ESC><BEL>") + QString(200, u'x') + QStringLiteral("<U+202E>end");
        QCOMPARE(memo()->toPlainText(), shown + u'\n');
        QAccessibleInterface* text = QAccessible::queryAccessibleInterface(memo());
        QVERIFY(text && text->textInterface());
        QCOMPARE(text->textInterface()->text(0, text->textInterface()->characterCount()), shown + u'\n');
    }

    // The lines of a batch (one delivery from the modem) enter in one edit
    // when it ends, exactly as the same lines one by one would.
    // clang-format off
    void batchedLinesReadAsSingleOnes_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("after the empty line")
            << "\n" << QStringList{"Enter AT mode\r", "OK", "one\r\ntwo", "", "a\rb\nc", "end\r\n", "x"};
        QTest::newRow("after typed text without a line break") << "note" << QStringList{"A", "", "B\r\n", "C"};
        QTest::newRow("into an empty trace") << "" << QStringList{"", "", "Read parameters.."};
    }
    // clang-format on
    void batchedLinesReadAsSingleOnes()
    {
        QFETCH(QString, start);
        QFETCH(QStringList, lines);
        QPlainTextEdit* trace = memo();
        trace->setPlainText(start);
        for (const QString& line : lines)
            panel->appendTrace(line);
        const QString expected = trace->toPlainText();
        const int blocks = trace->document()->blockCount();

        trace->setPlainText(start);
        {
            const TracePanel::Batch batch(*panel);
            const TracePanel::Batch nested(*panel);
            for (const QString& line : lines)
                panel->appendTrace(line);
            QCOMPARE(trace->toPlainText(), start);
        }
        QCOMPARE(trace->toPlainText(), expected);
        QCOMPARE(trace->document()->blockCount(), blocks);
    }

    // A message box amid a batch does not hide its lines: they are written
    // when its event loop waits.
    void batchedLinesShowWhenAnEventLoopWaits()
    {
        erase();
        const TracePanel::Batch batch(*panel);
        panel->appendTrace(QStringLiteral("OK\r"));
        QCOMPARE(memo()->toPlainText(), QString());
        QEventLoop box;
        QTimer::singleShot(10, &box, &QEventLoop::quit);
        box.exec();
        QCOMPARE(memo()->toPlainText(), QStringLiteral("OK\n"));
    }

    // A long session or a streaming modem: the trace keeps its last lines
    // and drops the oldest, and nothing piles up in an undo history.
    void traceKeepsTheLastLines()
    {
        erase();
        const int total = TracePanel::TraceLinesKept + 5;
        for (int i = 1; i <= total; ++i)
            panel->appendTrace(QStringLiteral("line %1\r").arg(i));
        const QTextDocument* trace = memo()->document();
        QCOMPARE(trace->blockCount(), TracePanel::TraceLinesKept + 1);
        QCOMPARE(trace->firstBlock().text(), QStringLiteral("line 6"));
        QCOMPARE(trace->lastBlock().previous().text(), QStringLiteral("line %1").arg(total));
        QVERIFY(trace->lastBlock().text().isEmpty());
        QVERIFY(!trace->isUndoAvailable());
    }

    // The view catches up with a burst of lines once, shortly after it.
    void traceViewFollowsTheLastLine()
    {
        showActive();
        named<QCheckBox>("TraceCheckbox")->setChecked(true);
        erase();
        for (int i = 1; i <= 200; ++i)
            panel->appendTrace(QStringLiteral("line %1").arg(i));
        QPlainTextEdit* trace = memo();
        QTRY_VERIFY(trace->viewport()->updatesEnabled());
        QCOMPARE(trace->textCursor().position(), trace->document()->characterCount() - 1);
        QVERIFY(trace->viewport()->rect().contains(trace->cursorRect()));
        QVERIFY(trace->cursorForPosition(QPoint(1, 1)).blockNumber() > 150);
    }
};

QTEST_MAIN(TestTracePanel)
#include "test_trace_panel.moc"
