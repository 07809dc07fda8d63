// The toolbar dock along the top of the main window, with its items and menus.
#pragma once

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

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QAction* addItem(const char* name, const QString& caption, int imageIndex);
    QAction* addSubmenu(const char* name, const QString& caption, int imageIndex, QMenu** menu);
    void showAccessKey(QAction* action);

    QToolBar* toolBar_;
    QActionGroup* languageGroup_;
    QAction* languageItems_[17] = {};
    QString chevronHint_;
};

} // namespace vandrel::ui
