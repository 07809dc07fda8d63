// Vandrel_Help: the help program beside vandrel, showing the user guide.

#include "help/viewer/guide_window.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vandrel Help"));
    QApplication::setOrganizationName(QStringLiteral("Hollin"));
    // Ties the window to the desktop entry of the program it belongs to.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.hollin.vandrel"));

    vandrel::help::GuideWindow window;
    window.show();
    return app.exec();
}
