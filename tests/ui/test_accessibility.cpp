// The window as assistive technology sees it, through Qt's accessibility
// interfaces (what the platform bridges, AT-SPI among them, hand on): roles,
// names in the active language, states; and the toolbar by keyboard alone.

#include "ui/bundled_icons.h"
#include "ui/main_window.h"
#include "support/window_parts.h"
#include "support/window_shown.h"
#include "ui/radio_group.h"
#include "ui/toolbar.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QMenu>

#include <memory>

using namespace vandrel::ui;
using vandrel::ui::test::bundledIcons;

namespace {

QAccessibleInterface* accessible(QObject* object)
{
    return object ? QAccessible::queryAccessibleInterface(object) : nullptr;
}

QString describe(QAccessibleInterface* node)
{
    QObject* object = node->object();
    return QStringLiteral("%1 (role %2, name \"%3\")")
        .arg(object ? object->objectName() + u' ' + QString::fromLatin1(object->metaObject()->className())
                    : QStringLiteral("?"))
        .arg(int(node->role()))
        .arg(node->text(QAccessible::Name));
}

// Every node below `node` that a user meets without a name. Containers that
// only lay others out (the dock) and what is out of view need none.
void collectNameless(QAccessibleInterface* node, QStringList& nameless)
{
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (!child || child->state().invisible)
            continue;
        if (child->role() != QAccessible::Client && child->text(QAccessible::Name).trimmed().isEmpty())
            nameless << describe(child);
        collectNameless(child, nameless);
    }
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TfrmMain> window;

    template <typename T = QWidget> T* named(const char* name) const { return vandrel::test::part<T>(*window, name); }
    QToolButton* itemButton(QAction* action) const
    {
        return qobject_cast<QToolButton*>(named<QToolBar>("SpTBXToolbar1")->widgetForAction(action));
    }
    void showActive() { vandrel::test::showActive(*window); }

private slots:
    void init()
    {
        WindowServices services;
        services.iconSources = bundledIcons();
        window = std::make_unique<TfrmMain>(std::move(services));
        window->setNarrowAtStartup();
        named<RadioGroup>("COMPorts")->model().setItems({"1", "3"});
    }
    void cleanup() { window.reset(); }

    // A frame named by its title, not a nameless filler.
    void windowIsAFrameNamedByItsTitle()
    {
        QAccessibleInterface* frame = accessible(window.get());
        QVERIFY(frame);
        QCOMPARE(frame->role(), QAccessible::Window);
        QCOMPARE(frame->text(QAccessible::Name), QStringLiteral("Vandrel"));
        window->setWindowTitle(QStringLiteral("Vandrel v 7.0.7.4"));
        QCOMPARE(frame->text(QAccessible::Name), QStringLiteral("Vandrel v 7.0.7.4"));
    }

    void controlsByRoleAndName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("accessibleName");
        QTest::newRow("COMPorts") << "COMPorts" << int(QAccessible::Grouping) << "COM Ports";
        QTest::newRow("BaudRates") << "BaudRates" << int(QAccessible::Grouping) << "Baud rates (19200)";
        QTest::newRow("PowerLevels") << "PowerLevels" << int(QAccessible::Grouping) << "RF Power levels";
        QTest::newRow("Channels") << "Channels" << int(QAccessible::Grouping) << "RF Channels (C)";
        QTest::newRow("TraceMemo") << "TraceMemo" << int(QAccessible::EditableText) << "Trace of commands and replies";
        QTest::newRow("TraceCheckbox") << "TraceCheckbox" << int(QAccessible::CheckBox) << "Trace";
        QTest::newRow("ClearButton") << "ClearButton" << int(QAccessible::Button) << "Erase trace";
        QTest::newRow("SpTBXToolbar1") << "SpTBXToolbar1" << int(QAccessible::ToolBar) << "Toolbar";
    }
    void controlsByRoleAndName()
    {
        QFETCH(QString, name);
        QFETCH(int, role);
        QFETCH(QString, accessibleName);
        QAccessibleInterface* control = accessible(window->findChild<QWidget*>(name));
        QVERIFY(control);
        QCOMPARE(int(control->role()), role);
        QCOMPARE(control->text(QAccessible::Name), accessibleName);
    }

    // Each item is a radio button named by its text, checked as the group
    // selects it; "press" is the user's click, with the group's rules: one
    // click event, and none for the item already selected.
    void radioItemsAreRadioButtons()
    {
        for (RadioGroup* group : {named<RadioGroup>("COMPorts"), named<RadioGroup>("BaudRates"),
                                  named<RadioGroup>("PowerLevels"), named<RadioGroup>("Channels")}) {
            QAccessibleInterface* groupNode = accessible(group);
            QCOMPARE(groupNode->childCount(), group->buttonCount());
            for (int i = 0; i < group->buttonCount(); ++i) {
                QAccessibleInterface* item = groupNode->child(i);
                QCOMPARE(item->object(), group->button(i));
                QCOMPARE(item->role(), QAccessible::RadioButton);
                QCOMPARE(item->text(QAccessible::Name), group->model().itemText(i));
                QVERIFY(item->state().checkable);
                QCOMPARE(bool(item->state().checked), i == group->model().itemIndex());
            }
        }
        RadioGroup* power = named<RadioGroup>("PowerLevels");
        int clicks = 0;
        power->model().OnClick = [&] { ++clicks; };
        QAccessibleInterface* item = accessible(power->button(3));
        QAccessibleActionInterface* actions = item->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(power->model().itemIndex(), 3);
        QCOMPARE(clicks, 1);
        QVERIFY(item->state().checked);
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(clicks, 1);
        // None selected stays possible, as the read needs it.
        power->model().setItemIndex(-1);
        QVERIFY(!item->state().checked);
        for (int i = 0; i < power->buttonCount(); ++i)
            QVERIFY(!accessible(power->button(i))->state().checked);
    }

    // The group holds the keyboard focus and shows it on one item: that item
    // is the focused one to assistive technology, and follows the arrows.
    void focusedItemFollowsTheKeys()
    {
        showActive();
        RadioGroup* channels = named<RadioGroup>("Channels");
        channels->setFocus(Qt::TabFocusReason);
        const auto focused = [&] {
            QList<int> items;
            for (int i = 0; i < channels->buttonCount(); ++i) {
                const QAccessible::State state = accessible(channels->button(i))->state();
                if (state.focused)
                    items << i;
                if (!state.focusable)
                    items << -1;
            }
            return items;
        };
        QCOMPARE(focused(), QList<int>{0});
        // Space picks the item with the focus, the first while none is selected.
        QTest::keyClick(channels, Qt::Key_Space);
        QCOMPARE(channels->model().itemIndex(), 0);
        QTest::keyClick(channels, Qt::Key_Down);
        QCOMPARE(focused(), QList<int>{1});
        QCOMPARE(channels->model().itemIndex(), 1);
        named<RadioGroup>("BaudRates")->setFocus(Qt::TabFocusReason);
        QCOMPARE(focused(), QList<int>{});
    }

    // A screen reader's "toggle" is no click, and still shows the trace.
    void traceCheckBoxToggledByAssistiveTechnology()
    {
        const int narrow = window->width();
        QAccessibleActionInterface* actions = accessible(named("TraceCheckbox"))->actionInterface();
        QVERIFY(actions);
        actions->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(named<QCheckBox>("TraceCheckbox")->isChecked());
        QVERIFY(window->width() > narrow);
        actions->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(!named<QCheckBox>("TraceCheckbox")->isChecked());
        QCOMPARE(window->width(), narrow);
    }

    void everyControlIsNamed()
    {
        named<QCheckBox>("TraceCheckbox")->setChecked(true);
        showActive();
        QStringList nameless;
        collectNameless(accessible(window.get()), nameless);
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join(u'\n')));
    }

    // A change of language renames what the window shows and what only a
    // screen reader says.
    void namesFollowTheLanguage()
    {
        QAction* russian = named<QAction>("TBXLang11");
        russian->setEnabled(true);
        russian->trigger();
        QCOMPARE(accessible(named("TraceMemo"))->text(QAccessible::Name),
                 QStringLiteral("Трассировка команд и ответов"));
        QCOMPARE(accessible(named("TraceCheckbox"))->text(QAccessible::Name), QStringLiteral("Трассировка"));
        QCOMPARE(accessible(named("SpTBXToolbar1"))->text(QAccessible::Name), QStringLiteral("Панель инструментов"));
        QCOMPARE(accessible(named("COMPorts"))->text(QAccessible::Name), QStringLiteral("Выберите COM-порт"));
        QCOMPARE(accessible(itemButton(named<QAction>("SpTBXSave")))->text(QAccessible::Name),
                 QStringLiteral("Сохранить"));
        // The Polish caption carries an access key, which is not read out.
        QAction* polish = named<QAction>("TBXLang12");
        polish->setEnabled(true);
        polish->trigger();
        QCOMPARE(accessible(itemButton(named<QAction>("SpTBXSave")))->text(QAccessible::Name),
                 QStringLiteral("Zapisz"));
        QCOMPARE(accessible(named("TraceCheckbox"))->text(QAccessible::Name), QStringLiteral("Pokaż log"));
    }

    // F10 takes the focus to the toolbar, the arrows move along the items
    // that can be used, Return carries one out and the focus goes back.
    void toolbarByKeyboard()
    {
        showActive();
        Toolbar* dock = named<Toolbar>("SpTBXDock1");
        dock->SpTBXRead->setEnabled(true);
        QSignalSpy reads(dock->SpTBXRead, &QAction::triggered);
        named<RadioGroup>("PowerLevels")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(named<RadioGroup>("PowerLevels"), Qt::Key_F10);
        QCOMPARE(QApplication::focusWidget(), itemButton(dock->SpTBXExit));
        QVERIFY(window->testAttribute(Qt::WA_KeyboardFocusChange));
        // Save is not enabled: the next item is Read.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), itemButton(dock->SpTBXRead));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget(), itemButton(dock->SpTBXHelp));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), named<RadioGroup>("PowerLevels"));
        QCOMPARE(reads.size(), 0);

        QTest::keyClick(named<RadioGroup>("PowerLevels"), Qt::Key_F10);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(reads.size(), 1);
        QCOMPARE(QApplication::focusWidget(), named<RadioGroup>("PowerLevels"));

        // The keys of their own.
        QTest::keyClick(named<RadioGroup>("PowerLevels"), Qt::Key_R, Qt::ControlModifier);
        QTest::keyClick(named<RadioGroup>("PowerLevels"), Qt::Key_F5);
        QCOMPARE(reads.size(), 3);
        QSignalSpy saves(dock->SpTBXSave, &QAction::triggered);
        QTest::keyClick(named<RadioGroup>("PowerLevels"), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(saves.size(), 0);
        dock->SpTBXSave->setEnabled(true);
        QTest::keyClick(named<RadioGroup>("PowerLevels"), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(saves.size(), 1);
    }

    // A menu item opens its menu; the choice made there returns the focus.
    void toolbarMenuByKeyboard()
    {
        showActive();
        Toolbar* dock = named<Toolbar>("SpTBXDock1");
        dock->SpTBXSubmenuDefaults->setEnabled(true);
        QSignalSpy kelvara(dock->SpTBXKelvara, &QAction::triggered);
        named<RadioGroup>("Channels")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(named<RadioGroup>("Channels"), Qt::Key_F10);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QCOMPARE(QApplication::focusWidget(), itemButton(dock->SpTBXHelp));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget(), itemButton(dock->SpTBXSubmenuDefaults));
        QMenu* defaults = dock->SpTBXSubmenuDefaults->menu();
        bool opened = false;
        QTimer::singleShot(50, defaults, [&] {
            opened = defaults->isVisible();
            QTest::keyClick(defaults, Qt::Key_Down);
            QTest::keyClick(defaults, Qt::Key_Return);
        });
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QVERIFY(opened);
        QCOMPARE(kelvara.size(), 1);
        QCOMPARE(QApplication::focusWidget(), named<RadioGroup>("Channels"));
    }
};

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
