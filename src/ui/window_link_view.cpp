#include "ui/window_link_view.h"

#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCursor>

namespace vandrel::ui {

WindowLinkView::~WindowLinkView()
{
    setBusyCursor(false);
}

QString WindowLinkView::text(const char* key) const
{
    return window_.text(key);
}

void WindowLinkView::appendTrace(const QString& line)
{
    window_.appendTrace(line);
}

void WindowLinkView::setBusyCursor(bool busy)
{
    // The dialogue may ask twice for the same cursor; the override cursor
    // is a stack, so only changes are passed on.
    if (busy == busy_ || !qApp)
        return;
    busy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void WindowLinkView::setMenu(bool read, bool save, bool defaults)
{
    window_.SpTBXDock1->SpTBXRead->setEnabled(read);
    window_.SpTBXDock1->SpTBXSave->setEnabled(save);
    window_.SpTBXDock1->SpTBXSubmenuDefaults->setEnabled(defaults);
}

void WindowLinkView::showError(const QString& message)
{
    window_.Messages.error(message);
}

void WindowLinkView::showInfoAtPointer(const QString& message)
{
    window_.Messages.informationAt(message, QCursor::pos() + QPoint(20, 0));
}

bool WindowLinkView::askYesNo(const QString& message)
{
    return window_.Messages.question && window_.Messages.question(message);
}

void WindowLinkView::showSearch(const QString& status)
{
    const QString suffix = status.isEmpty() ? QString() : QStringLiteral(" \u2013 ") + status;
    if (suffix == searchSuffix_)
        return;
    // Only our own suffix goes: a language chosen meanwhile may have given
    // the window a new title.
    QString title = window_.windowTitle();
    if (!searchSuffix_.isEmpty() && title.endsWith(searchSuffix_))
        title.chop(searchSuffix_.size());
    searchSuffix_ = suffix;
    window_.setWindowTitle(title + suffix);
}

} // namespace vandrel::ui
