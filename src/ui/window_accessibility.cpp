// The main window to assistive technology: a frame named by its title, and
// names for the controls that show no text of their own.

#include "ui/main_window.h"

#include "ui/toolbar.h"
#include "ui/trace_panel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QToolBar>

namespace vandrel::ui {

namespace {

// Qt takes a top-level widget for a mere client area (a "filler" to AT-SPI);
// the main window is the application's frame, and QAccessibleWidget names a
// window by its title.
QAccessibleInterface* windowAccessible(const QString&, QObject* object)
{
    auto* window = qobject_cast<TfrmMain*>(object);
    return window ? new QAccessibleWidget(window, QAccessible::Window) : nullptr;
}

} // namespace

void TfrmMain::nameControls()
{
    // Once, and after the application's own factories, which it precedes.
    static const bool windowIsFrame = [] {
        QAccessible::installFactory(&windowAccessible);
        return true;
    }();
    Q_UNUSED(windowIsFrame);
    trace_->nameControls(text("IDS_245"));
    SpTBXDock1->toolBar()->setAccessibleName(text("IDS_246"));
}

} // namespace vandrel::ui
