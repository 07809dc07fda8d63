// The entry sequence in one place, so that the program and the start-up benchmark cannot drift apart.

#include "ui/startup/run_program.h"

#include "ui/main_window.h"
#include "ui/startup/application_style.h"
#include "ui/startup/font_config_preload.h"

#include <QApplication>

namespace vandrel::ui {

int runProgram(int& argc, char** argv, const std::function<void(QWidget& window)>& whenShown)
{
    // The system's font configuration, read beside the application's start.
    FontConfigPreload fontConfig;
    QApplication app(argc, argv);
    // The application title, also the caption of boxes without a type. (No
    // display name: the desktop would append it to the versioned title.)
    QApplication::setApplicationName(QStringLiteral("Vandrel"));
    QApplication::setOrganizationName(QStringLiteral("Hollin"));
    // Ties the window to the installed desktop entry (its icon and name in
    // the desktop's task list).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.hollin.vandrel"));
    // The platform's style, reading its pictures when they are needed.
    installApplicationStyle();
    fontConfig.wait();

    TfrmMain frmMain;
    // Start-up; the error box of a failed start-up may end the program here.
    if (!frmMain.startUp())
        return 0;
    frmMain.show();
    if (whenShown)
        whenShown(frmMain);
    // Closing the one window ends the loop, and the program.
    return app.exec();
}

} // namespace vandrel::ui
