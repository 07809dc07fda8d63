// The program's entry sequence exactly as src/app/main.cpp runs it, with one
// addition for measuring: the event loop ends when it first idles with the
// window shown. Kept in step with main.cpp by hand; nothing here is in the
// product.

#include "idle_exit.h"
#include "ui/application_style.h"
#include "ui/font_config_preload.h"
#include "ui/main_window.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    vandrel::ui::FontConfigPreload fontConfig;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vandrel"));
    QApplication::setOrganizationName(QStringLiteral("Hollin"));
    vandrel::ui::installApplicationStyle();
    fontConfig.wait();

    vandrel::ui::TfrmMain frmMain;
    frmMain.FormCreate();
    frmMain.show();
    vandrel::bench::exitWhenIdle(frmMain);
    return app.exec();
}
