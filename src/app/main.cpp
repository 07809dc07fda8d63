// The entry sequence: the application, its title, the one window, the loop.

#include "ui/main_window.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // The application title, also the caption of boxes without a type. (No
    // display name: the desktop would append it to the versioned title.)
    QApplication::setApplicationName(QStringLiteral("Vandrel"));
    QApplication::setOrganizationName(QStringLiteral("Hollin"));

    vandrel::ui::TfrmMain frmMain;
    frmMain.FormCreate();
    frmMain.show();
    // Closing the one window ends the loop, and the program.
    return app.exec();
}
