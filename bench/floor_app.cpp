// The floor of any Qt Widgets program: a window with a few controls, shown,
// ending when its event loop first idles. Start-up time and peak memory of
// the program are measured against this one.

#include "idle_exit.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Floor")));
    layout->addWidget(new QRadioButton(QStringLiteral("One")));
    layout->addWidget(new QRadioButton(QStringLiteral("Two")));
    layout->addWidget(new QCheckBox(QStringLiteral("Check")));
    layout->addWidget(new QPlainTextEdit);
    layout->addWidget(new QPushButton(QStringLiteral("Button")));
    window.show();
    vandrel::bench::exitWhenIdle(window);
    return app.exec();
}
