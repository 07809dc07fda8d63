// The entry sequence: the application, its title, the one window, the loop.

#include "ui/error_reporter.h"
#include "ui/main_window.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // The application title, also the caption of boxes without a type. (No
    // display name: the desktop would append it to the versioned title.)
    QApplication::setApplicationName(QStringLiteral("Vandrel"));
    QApplication::setOrganizationName(QStringLiteral("Hollin"));
    // Ties the window to the installed desktop entry (its icon and name in
    // the desktop's task list).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.hollin.vandrel"));

    vandrel::ui::TfrmMain frmMain;
    // An error in start-up goes to the error report; the window opens all
    // the same, without the steps that did not run.
    vandrel::ui::runGuarded("FormCreate", [&] { frmMain.FormCreate(); });
    frmMain.show();
    // Closing the one window ends the loop, and the program.
    return app.exec();
}
