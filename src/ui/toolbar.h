// The toolbar dock along the top of the main window, with its items and menus.
#pragma once

#include "i18n/languages.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAction;
class QActionGroup;
class QMenu;
class QToolBar;
class QToolButton;

namespace vandrel::ui {

// The dock (objectName "SpTBXDock1") holds the one toolbar "SpTBXToolbar1",
// which takes the dock's whole area, can neither float nor move and has no
// handle; every item shows its icon above its caption. Items are QActions named
// after their components, so handlers connect to their triggered() signal.
// An "&" in a caption, set now or later, makes an access key on the toolbar as
// in the menus.
//
// The toolbar is no stop in the tab order; the keyboard reaches it as a menu
// bar: F10 puts the focus on its first item, Left and Right (Home, End) move
// along the items in view, Return, Enter or Space carries out an item (Down
// too opens a menu), and Escape or Tab goes back to the control that had the
// focus. Carrying out an item goes back there too, so that the next key acts
// where the user was. Read, Save and Help also have keys of their own (Ctrl+R
// or F5, Ctrl+S, F1). A focused item shows raised and framed.
class Toolbar : public QWidget {
    Q_OBJECT
public:
    explicit Toolbar(QWidget* parent = nullptr);

    QToolBar* toolBar() const { return toolBar_; }

    QAction* SpTBXExit;
    QAction* SpTBXSave;
    QAction* SpTBXRead;
    QAction* SpTBXSubmenuDefaults;
    QAction* SpTBXKelvara;
    QAction* SpTBXFactory;
    // A whole installation, modem after modem, in a dialogue of its own; it
    // needs no modem on the window's port.
    QAction* SpTBXFleet;
    QAction* SpTBXSubmenuLanguage;
    QAction* TBXLangX;
    QAction* SpTBXHelp;

    // The language item TBXLang<number> (1 to 17), nullptr for another number.
    QAction* languageItem(int number) const;
    // The seventeen language items, one exclusive group.
    QActionGroup* languageGroup() const { return languageGroup_; }

    // The toolbar's overflow button; its tooltip is the short part (before
    // "|") of the chevron hint.
    QToolButton* chevronButton() const;
    void setChevronHint(const QString& hint);
    QString chevronHint() const { return chevronHint_; }

    // Gives every item that has an image its icon, by image index.
    void setIcons(const std::function<QIcon(int imageIndex)>& iconOf);

    // The item buttons in view that can be carried out, the chevron last when
    // it shows.
    QList<QToolButton*> keyboardItems() const;
    // F10: the focus to the first item, remembering where it was.
    void focusFirstItem();

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* addItem(const char* name, const QString& caption, int imageIndex);
    QAction* addSubmenu(const char* name, const QString& caption, int imageIndex, QMenu** menu);
    void showAccessKey(QAction* action);
    bool itemKeyPress(QToolButton* button, int key);
    void carryOut(QToolButton* button);
    void leaveItems();

    QToolBar* toolBar_;
    QActionGroup* languageGroup_;
    QAction* languageItems_[i18n::kLanguageCount] = {};
    QString chevronHint_;
    // The control that had the focus before F10.
    QPointer<QWidget> focusBefore_;
};

} // namespace vandrel::ui
