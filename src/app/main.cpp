// The entry sequence: the application, its title, the one window, the loop.

#include "ui/application_style.h"
#include "ui/font_config_preload.h"
#include "ui/main_window.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // The system's font configuration, read beside the application's start.
    vandrel::ui::FontConfigPreload fontConfig;
    QApplication app(argc, argv);
    // The application title, also the caption of boxes without a type. (No
    // display name: the desktop would append it to the versioned title.)
    QApplication::setApplicationName(QStringLiteral("Vandrel"));
    QApplication::setOrganizationName(QStringLiteral("Hollin"));
    // Ties the window to the installed desktop entry (its icon and name in
    // the desktop's task list).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.hollin.vandrel"));
    // The platform's style, reading its pictures when they are needed.
    vandrel::ui::installApplicationStyle();
    fontConfig.wait();

    vandrel::ui::TfrmMain frmMain;
    // Start-up; the error box of a failed start-up may end the program here.
    if (!frmMain.startUp())
        return 0;
    frmMain.show();
    // Closing the one window ends the loop, and the program.
    return app.exec();
}
