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
