/*
 * Builds the dock's toolbar out of QActions and makes its buttons usable from the keyboard. The
 * constructor makes the items, menus and language group first, then gives the finished buttons
 * their style and the event filter. Once F10 has put the focus on a button, its key presses pass
 * through eventFilter to itemKeyPress, which moves along the items, leaves them or has carryOut
 * perform one. focusBefore_ ties this together: focusFirstItem stores the control that had the
 * focus, and leaveItems returns the focus there and forgets it. Icons arrive separately through
 * setIcons.
 */
#include "ui/toolbar.h"

#include "i18n/language_menu.h"
#include "ui/dpi.h"
#include "ui/toolbar_style.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QShortcut>
#include <QToolBar>
#include <QToolButton>

namespace vandrel::ui {

namespace {

// Dynamic property that holds an action's image number. makeAction leaves it unset for a negative
// index, and setIcons passes over actions without it.
const char* const ImageIndexProperty = "ImageIndex";

// The Windows colour "gradient inactive caption", the dock's and toolbar's
// background.
const QColor DockColour(0xD7, 0xE4, 0xF2);

// The menu an item opens: its action's (Defaults.., Language..) or its own
// (the chevron's).
QMenu* menuOf(const QToolButton* button)
{
    if (QMenu* own = button->menu())
        return own;
    return button->defaultAction() ? button->defaultAction()->menu<QMenu*>() : nullptr;
}

QAction* makeAction(QObject* owner, const char* name, const QString& caption, int imageIndex)
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(QString::fromLatin1(name));
    if (imageIndex >= 0)
        action->setProperty(ImageIndexProperty, imageIndex);
    return action;
}

} // namespace

Toolbar::Toolbar(QWidget* parent) : QWidget(parent), toolBar_(new QToolBar(this))
{
    setObjectName(QStringLiteral("SpTBXDock1"));
    // Styles paint a toolbar in either of the two colours.
    QPalette dockPalette = palette();
    dockPalette.setColor(QPalette::Window, DockColour);
    dockPalette.setColor(QPalette::Button, DockColour);
    setPalette(dockPalette);
    setAutoFillBackground(true);

    toolBar_->setObjectName(QStringLiteral("SpTBXToolbar1"));
    toolBar_->setFloatable(false);
    toolBar_->setMovable(false);
    toolBar_->setAllowedAreas(Qt::TopToolBarArea);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolBar_->setAutoFillBackground(true);
    toolBar_->setContentsMargins(0, 0, 0, 0);
    // 24 is the size at the design density; a screen with one and a half times that density gets
    // 36.
    const int iconSize = MulDiv(24, logicalDpiY(), DesignPixelsPerInch);
    toolBar_->setIconSize(QSize(iconSize, iconSize));

    SpTBXExit = addItem("SpTBXExit", QStringLiteral("Exit"), 0);
    SpTBXSave = addItem("SpTBXSave", QStringLiteral("Save"), 2);
    // A disabled action ignores its shortcut too, so Ctrl+S set below does nothing until the
    // action is enabled.
    SpTBXSave->setEnabled(false);
    SpTBXRead = addItem("SpTBXRead", QStringLiteral("Read"), 3);
    SpTBXRead->setEnabled(false);

    QMenu* defaults = nullptr;
    SpTBXSubmenuDefaults = addSubmenu("SpTBXSubmenuDefaults", QStringLiteral("Defaults.."), 4, &defaults);
    SpTBXSubmenuDefaults->setEnabled(false);
    SpTBXKelvara = makeAction(this, "SpTBXKelvara", QStringLiteral("Kelvara"), 7);
    SpTBXFactory = makeAction(this, "SpTBXFactory", QStringLiteral("Factory"), 6);
    SpTBXFleet = makeAction(this, "SpTBXFleet", QStringLiteral("Whole installation.."), -1);
    defaults->addAction(SpTBXKelvara);
    defaults->addAction(SpTBXFactory);
    defaults->addAction(SpTBXFleet);

    QMenu* languages = nullptr;
    SpTBXSubmenuLanguage = addSubmenu("SpTBXSubmenuLanguage", QStringLiteral("Language.."), 5, &languages);
    languageGroup_ = new QActionGroup(this);
    languageGroup_->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (const i18n::LanguageMenuItem& item : i18n::languageMenuItems()) {
        QAction* action = makeAction(this, item.name.toLatin1().constData(), item.caption, -1);
        action->setProperty("Tag", item.tag);
        action->setData(item.tag);
        action->setCheckable(true);
        action->setEnabled(item.tag == i18n::kLanguageEnabledInDesign);
        languageGroup_->addAction(action);
        languages->addAction(action);
        // Tags count from 1 and the array from 0: tag 1 goes to slot 0. A tag must lie in 1 to
        // kLanguageCount, or the write falls outside the array.
        languageItems_[item.tag - 1] = action;
    }
    // Neither checkable nor in the group, so choosing it leaves the checked language as it is.
    TBXLangX = makeAction(this, "TBXLangX", QStringLiteral("Your language"), -1);
    languages->addAction(TBXLangX);

    SpTBXHelp = addItem("SpTBXHelp", QStringLiteral("Help"), 1);

    // A style set on a widget does not pass to its children: the toolbar
    // lays the items out, each button sizes and draws itself.
    auto* style = new ToolbarStyle(this);
    // setStyle takes no ownership; the style belongs to the dock, its parent.
    toolBar_->setStyle(style);
    // Must follow the last addItem or addSubmenu. The search also finds the overflow button, which
    // QToolBar makes itself; a button added later would miss both this style and the event filter
    // installed below.
    for (QToolButton* button : toolBar_->findChildren<QToolButton*>())
        button->setStyle(style);

    setChevronHint(QStringLiteral("More Buttons|"));

    SpTBXRead->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_R), QKeySequence(Qt::Key_F5)});
    SpTBXSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    SpTBXHelp->setShortcut(QKeySequence(Qt::Key_F1));
    auto* toItems = new QShortcut(QKeySequence(Qt::Key_F10), this);
    toItems->setContext(Qt::WindowShortcut);
    connect(toItems, &QShortcut::activated, this, &Toolbar::focusFirstItem);
    for (QToolButton* button : toolBar_->findChildren<QToolButton*>())
        button->installEventFilter(this);
}

QAction* Toolbar::addItem(const char* name, const QString& caption, int imageIndex)
{
    QAction* action = makeAction(this, name, caption, imageIndex);
    toolBar_->addAction(action);
    // Comes after addAction, because the toolbar has no button for the action before that.
    showAccessKey(action);
    return action;
}

QAction* Toolbar::addSubmenu(const char* name, const QString& caption, int imageIndex, QMenu** menu)
{
    QAction* action = makeAction(this, name, caption, imageIndex);
    *menu = new QMenu(this);
    (*menu)->setObjectName(QString::fromLatin1(name) + QStringLiteral("Menu"));
    action->setMenu(*menu);
    toolBar_->addAction(action);
    // A click anywhere on the button opens the menu at once. ToolbarStyle removes the HasMenu
    // feature from such a button before drawing it.
    if (auto* button = qobject_cast<QToolButton*>(toolBar_->widgetForAction(action)))
        button->setPopupMode(QToolButton::InstantPopup);
    showAccessKey(action);
    return action;
}

// A tool button shows its action's text with "&" removed and so has no access
// key; giving the button the caption as it is restores both the underline and
// the key. The action's own change notice reaches the button first, so this
// runs after it on every later change of caption.
void Toolbar::showAccessKey(QAction* action)
{
    auto* button = qobject_cast<QToolButton*>(toolBar_->widgetForAction(action));
    if (!button)
        return;
    const auto apply = [button, action] {
        // "Exit" reads the same on both, so nothing is set; "E&xit" has lost its "&" on the button
        // after a change notice and is put back.
        if (button->text() != action->text())
            button->setText(action->text());
    };
    apply();
    // With the button as context, the connection ends when the button is destroyed, so the
    // captured pointer is not used afterwards.
    connect(action, &QAction::changed, button, apply);
}

QAction* Toolbar::languageItem(int number) const
{
    // A number in range whose slot was not filled gives nullptr as well, since the array starts
    // out zeroed.
    return number >= 1 && number <= i18n::kLanguageCount ? languageItems_[number - 1] : nullptr;
}

QToolButton* Toolbar::chevronButton() const
{
    // This is the object name Qt itself gives the button, not one set here. Callers must allow for
    // nullptr.
    return toolBar_->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
}

void Toolbar::setChevronHint(const QString& hint)
{
    chevronHint_ = hint;
    if (QToolButton* chevron = chevronButton()) {
        chevron->setToolTip(hint.section(QLatin1Char('|'), 0, 0));
        // A screen reader names it by the hint too.
        chevron->setAccessibleName(chevron->toolTip());
    }
}

void Toolbar::setIcons(const std::function<QIcon(int imageIndex)>& iconOf)
{
    // Finds the actions inside the menus too, as makeAction gives them the dock as parent.
    for (QAction* action : findChildren<QAction*>()) {
        const QVariant index = action->property(ImageIndexProperty);
        // Tests whether the property exists, not its value: index 0 is a real image, that of Exit.
        if (index.isValid())
            action->setIcon(iconOf(index.toInt()));
    }
}

QList<QToolButton*> Toolbar::keyboardItems() const
{
    QList<QToolButton*> items;
    for (QAction* action : toolBar_->actions()) {
        auto* button = qobject_cast<QToolButton*>(toolBar_->widgetForAction(action));
        // Items that do not fit are hidden by the toolbar, so the keys skip them and reach the
        // chevron instead.
        if (button && button->isVisible() && button->isEnabled())
            items.append(button);
    }
    if (QToolButton* chevron = chevronButton(); chevron && chevron->isVisible() && chevron->isEnabled())
        items.append(chevron);
    return items;
}

void Toolbar::focusFirstItem()
{
    const QList<QToolButton*> items = keyboardItems();
    if (items.isEmpty())
        return;
    QWidget* current = QApplication::focusWidget();
    // A second F10 while an item has the focus keeps the control remembered first; otherwise
    // leaveItems would return to a toolbar button.
    if (!current || !items.contains(current))
        focusBefore_ = current;
    // The items take no focus of their own; shown by keyboard, it is drawn.
    window()->setAttribute(Qt::WA_KeyboardFocusChange);
    items.first()->setFocus(Qt::ShortcutFocusReason);
}

bool Toolbar::eventFilter(QObject* watched, QEvent* event)
{
    auto* button = qobject_cast<QToolButton*>(watched);
    if (button && event->type() == QEvent::KeyPress && button->hasFocus()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shift is let through because Backtab arrives with it, and the keypad flag for the
        // keypad's Enter and arrows. With Ctrl, Alt or Meta held the key goes on to the button.
        if (key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
            return false;
        return itemKeyPress(button, key->key());
    }
    return QWidget::eventFilter(watched, event);
}

bool Toolbar::itemKeyPress(QToolButton* button, int key)
{
    const QList<QToolButton*> items = keyboardItems();
    // Gives -1 when the button is no longer among the usable items; Right then goes to the first
    // one.
    const qsizetype at = items.indexOf(button);
    const auto focusItem = [&](qsizetype index) {
        // Adding the size before the remainder wraps both ends: with five items, Left from the
        // first gives (-1 + 5) % 5 = 4, and Right from the last (5 + 5) % 5 = 0.
        if (!items.isEmpty())
            items.at((index + items.size()) % items.size())->setFocus(Qt::ShortcutFocusReason);
    };
    switch (key) {
    case Qt::Key_Left: focusItem(at - 1); return true;
    case Qt::Key_Right: focusItem(at + 1); return true;
    case Qt::Key_Home: focusItem(0); return true;
    case Qt::Key_End: focusItem(items.size() - 1); return true;
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab: leaveItems(); return true;
    case Qt::Key_Down:
        if (menuOf(button))
            carryOut(button);
        // Down is used up even on an item without a menu, so the button does not handle it in its
        // own way.
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: carryOut(button); return true;
    default: return false;
    }
}

// A menu opens and the focus stays on its item until a choice is made; any
// other item first gives the focus back, so that a message it shows returns
// the focus there.
void Toolbar::carryOut(QToolButton* button)
{
    if (QMenu* menu = menuOf(button)) {
        bool chosen = false;
        // Disconnected below, before `chosen` goes out of scope.
        const QMetaObject::Connection choice = connect(menu, &QMenu::triggered, this,
                                                       [&chosen] { chosen = true; }); // clazy:exclude=lambda-in-connect
        // Does not return until the menu has closed, so `chosen` is settled on the next line.
        // Closing the menu without a choice leaves it false and the focus on the item.
        button->showMenu();
        disconnect(choice);
        if (chosen)
            leaveItems();
        return;
    }
    leaveItems();
    button->click();
}

void Toolbar::leaveItems()
{
    QWidget* focused = QApplication::focusWidget();
    // If a handler has already moved the focus elsewhere, such as into a dialogue, it is left
    // there.
    if (!focused || !toolBar_->isAncestorOf(focused))
        return;
    // The control may have been destroyed, hidden or disabled since F10; the QPointer is null in
    // the first case. The item then just gives up the focus.
    if (focusBefore_ && focusBefore_->isVisible() && focusBefore_->isEnabled())
        focusBefore_->setFocus(Qt::ShortcutFocusReason);
    else
        focused->clearFocus();
    focusBefore_ = nullptr;
}

void Toolbar::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // No layout manages the toolbar, so it follows the dock's size here; when it becomes too
    // narrow, QToolBar moves items behind the chevron.
    toolBar_->setGeometry(rect());
}

} // namespace vandrel::ui
