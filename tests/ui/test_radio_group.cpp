#include "ui/radio_group.h"

#include <QRadioButton>
#include <QTest>

using vandrel::ui::RadioGroup;

namespace {

// Which buttons show a check mark, as a string of 0 and 1.
QString checkMarks(const RadioGroup& group)
{
    QString marks;
    for (int i = 0; i < group.buttonCount(); ++i)
        marks += group.button(i)->isChecked() ? u'1' : u'0';
    return marks;
}

} // namespace

class TestRadioGroup : public QObject {
    Q_OBJECT
private:
    RadioGroup* group = nullptr;
    int clicks = 0;

private slots:
    void init()
    {
        group = new RadioGroup(QStringLiteral("RF Power levels"));
        group->resize(145, 152);
        group->model().setItems({"10 dBm", "12 dBm", "14 dBm", "16 dBm", "18 dBm"});
        clicks = 0;
        group->model().OnClick = [this] { ++clicks; };
        group->show();
        QVERIFY(QTest::qWaitForWindowExposed(group));
    }
    void cleanup()
    {
        delete group;
        group = nullptr;
    }

    void buttonsShowTheItemsInOneEvenColumn()
    {
        QCOMPARE(group->title(), QStringLiteral("RF Power levels"));
        QCOMPARE(group->buttonCount(), 5);
        QCOMPARE(group->button(4)->text(), QStringLiteral("18 dBm"));
        QCOMPARE(checkMarks(*group), QStringLiteral("00000"));
        const QRect first = group->button(0)->geometry();
        QVERIFY(first.top() > 0);
        QVERIFY(first.height() > 0);
        for (int i = 1; i < 5; ++i) {
            const QRect r = group->button(i)->geometry();
            QCOMPARE(r.left(), first.left());
            QCOMPARE(r.size(), first.size());
            QCOMPARE(r.top(), first.top() + i * first.height());
        }
        QVERIFY(group->button(4)->geometry().bottom() < group->height());
    }

    void selectionByCodeChecksOneButton()
    {
        group->model().setItemIndex(2);
        QCOMPARE(checkMarks(*group), QStringLiteral("00100"));
        // The model's own click and nothing besides it.
        QCOMPARE(clicks, 1);
        group->model().setItemIndex(-1);
        QCOMPARE(checkMarks(*group), QStringLiteral("00000"));
        QCOMPARE(clicks, 1);
        group->model().setItemIndex(99);
        QCOMPARE(checkMarks(*group), QStringLiteral("00001"));
    }

    void userClickSelectsAndRaisesOnce()
    {
        QTest::mouseClick(group->button(3), Qt::LeftButton);
        QCOMPARE(group->model().itemIndex(), 3);
        QCOMPARE(checkMarks(*group), QStringLiteral("00010"));
        QCOMPARE(clicks, 1);
        QTest::mouseClick(group->button(1), Qt::LeftButton);
        QCOMPARE(checkMarks(*group), QStringLiteral("01000"));
        QCOMPARE(clicks, 2);
    }

    void clickOnTheSelectedItemRaisesNothing()
    {
        group->model().setItemIndex(1);
        clicks = 0;
        QTest::mouseClick(group->button(1), Qt::LeftButton);
        QCOMPARE(clicks, 0);
        // The button did not turn its own mark off.
        QCOMPARE(checkMarks(*group), QStringLiteral("01000"));
    }

    void newItemsRebuildTheButtons()
    {
        group->model().setItemIndex(4);
        clicks = 0;
        group->model().setItems({"C", "D"});
        QCOMPARE(group->buttonCount(), 2);
        QCOMPARE(group->button(0)->text(), QStringLiteral("C"));
        QCOMPARE(checkMarks(*group), QStringLiteral("01"));
        QCOMPARE(clicks, 0);
        group->model().setItems({});
        QCOMPARE(group->buttonCount(), 0);
        QCOMPARE(group->focusPolicy(), Qt::NoFocus);
    }

    // A click handler may replace the items, as refreshing a port list does,
    // while the clicked button is still delivering its signal.
    void clickHandlerMayReplaceTheItems()
    {
        group->model().OnClick = [this] { group->model().setItems({"only"}); };
        QTest::mouseClick(group->button(4), Qt::LeftButton);
        QCOMPARE(group->buttonCount(), 1);
        QCOMPARE(checkMarks(*group), QStringLiteral("1"));
        QTest::qWait(0);
        QCOMPARE(group->findChildren<QRadioButton*>().size(), 1);
    }

    // A click beside the short text of a tall row still selects the item.
    void clickAnywhereOnTheRowSelects()
    {
        QRadioButton* third = group->button(2);
        QTest::mouseClick(third, Qt::LeftButton, {}, QPoint(third->width() - 2, third->height() / 2));
        QCOMPARE(group->model().itemIndex(), 2);
        QCOMPARE(clicks, 1);
    }

    // A caption wider than the group (the Russian one of the baud rates) wraps
    // above the frame instead of being cut off; the rows move down under it,
    // still each as high as a line, and stay inside the group. A caption set
    // later moves them too.
    void longCaptionWrapsAboveTheRows()
    {
        RadioGroup narrow(QStringLiteral("Baud rates (19200)"));
        narrow.setFont(group->font());
        narrow.resize(142, 73);
        narrow.model().setItems({"9600", "19200"});
        narrow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&narrow));
        const int lineHeight = narrow.fontMetrics().height();
        const int shortTop = narrow.button(0)->geometry().top();

        const QString russian = QStringLiteral("Скорость передачи данных (19200)");
        QVERIFY(narrow.fontMetrics().horizontalAdvance(russian) > narrow.width());
        narrow.setTitle(russian);
        narrow.repaint();
        const QRect first = narrow.button(0)->geometry();
        const QRect second = narrow.button(1)->geometry();
        QVERIFY2(first.top() >= shortTop + lineHeight, qPrintable(QString::number(first.top())));
        QVERIFY(first.height() >= lineHeight);
        QCOMPARE(second.top(), first.bottom() + 1);
        QVERIFY(second.bottom() < narrow.height());

        narrow.setTitle(QStringLiteral("Baud rates (19200)"));
        narrow.repaint();
        QCOMPARE(narrow.button(0)->geometry().top(), shortTop);
    }

    // The caption's lines follow the group's width and font, not only its text.
    void captionLinesFollowWidthAndFont()
    {
        const QString russian = QStringLiteral("Скорость передачи данных (19200)");
        RadioGroup wrapping(russian);
        wrapping.setFont(group->font());
        wrapping.model().setItems({"9600", "19200"});
        wrapping.resize(142, 73);
        wrapping.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wrapping));
        const int wrappedTop = wrapping.button(0)->geometry().top();

        // Wide enough for the caption on one line: the rows move up.
        wrapping.resize(wrapping.fontMetrics().horizontalAdvance(russian) * 2, 73);
        wrapping.repaint();
        const int oneLineTop = wrapping.button(0)->geometry().top();
        QVERIFY2(oneLineTop < wrappedTop, qPrintable(QStringLiteral("%1 %2").arg(oneLineTop).arg(wrappedTop)));

        // A font three times as large wraps it again at that width.
        QFont large = wrapping.font();
        large.setPointSizeF(large.pointSizeF() * 3);
        wrapping.setFont(large);
        wrapping.repaint();
        QVERIFY2(wrapping.button(0)->geometry().top() >= oneLineTop + wrapping.fontMetrics().height(),
                 qPrintable(QString::number(wrapping.button(0)->geometry().top())));
    }

    void keyboardMovesTheSelection()
    {
        group->activateWindow();
        group->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(group));
        QCOMPARE(group->focusItem(), 0);
        QTest::keyClick(group, Qt::Key_Down);
        QCOMPARE(group->model().itemIndex(), 1);
        QTest::keyClick(group, Qt::Key_Up);
        QTest::keyClick(group, Qt::Key_Up);
        QCOMPARE(group->model().itemIndex(), 4);
        QCOMPARE(checkMarks(*group), QStringLiteral("00001"));
        QCOMPARE(clicks, 3);
    }
};

QTEST_MAIN(TestRadioGroup)
#include "test_radio_group.moc"
