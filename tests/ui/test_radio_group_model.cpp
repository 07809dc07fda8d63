// The radio group's selection rules that the modem dialogue relies on.

#include "ui/radio_group_model.h"

#include <QTest>

using vandrel::ui::RadioGroupModel;

// Drives the model with no widget around it and counts OnClick: a table of index moves, then an
// empty group, then a change of items. A requested index is clamped to between -1 and the last
// item, and OnClick is raised when the result is an item other than the one selected before, not
// on clearing. Replacing the items can move the selection, but silently.
class TestRadioGroupModel : public QObject {
    Q_OBJECT
private slots:
    void itemIndexRules_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("clicks");
        QTest::newRow("move to an item") << -1 << 2 << 2 << 1;
        QTest::newRow("same item again") << 2 << 2 << 2 << 0;
        QTest::newRow("clear") << 2 << -1 << -1 << 0;
        QTest::newRow("below -1 clamps to -1") << 1 << -7 << -1 << 0;
        QTest::newRow("beyond last clamps to last") << 0 << 40 << 4 << 1;
        QTest::newRow("beyond last when last is selected") << 4 << 9 << 4 << 0;
    }
    void itemIndexRules()
    {
        QFETCH(int, start);
        QFETCH(int, requested);
        QFETCH(int, result);
        QFETCH(int, clicks);
        RadioGroupModel group({"a", "b", "c", "d", "e"}, start);
        int raised = 0;
        // -2 is outside the model's range, whereas -1 would be a valid answer, so a handler that
        // has not run cannot be taken for one that saw an empty selection.
        int indexSeenInClick = -2;
        group.OnClick = [&] {
            ++raised;
            indexSeenInClick = group.itemIndex();
        };
        group.setItemIndex(requested);
        QCOMPARE(group.itemIndex(), result);
        QCOMPARE(raised, clicks);
        if (clicks)
            QCOMPARE(indexSeenInClick, result);
    }

    void emptyGroupSelectsNothing()
    {
        RadioGroupModel group;
        int raised = 0;
        group.OnClick = [&] { ++raised; };
        group.setItemIndex(0);
        QCOMPARE(group.itemIndex(), -1);
        QCOMPARE(raised, 0);
    }

    void newItemsKeepTheSelectionWithinTheList()
    {
        RadioGroupModel group({"a", "b", "c"}, 2);
        int raised = 0;
        group.OnClick = [&] { ++raised; };
        group.setItems({"x", "y", "z", "w"});
        QCOMPARE(group.itemIndex(), 2);
        // Index 2 does not exist in a list of one, so the selection falls to the last item, 0.
        group.setItems({"x"});
        QCOMPARE(group.itemIndex(), 0);
        QCOMPARE(raised, 0);
    }
};

QTEST_APPLESS_MAIN(TestRadioGroupModel)
#include "test_radio_group_model.moc"
