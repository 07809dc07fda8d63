// The entry sequence that the program and the start-up benchmark share: the
// application named as the desktop knows it, the application's style, the
// window started and shown, and the loop's exit code handed back.

#include "ui/startup/application_style.h"
#include "ui/startup/run_program.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

using namespace vandrel::ui;

class TestRunProgram : public QObject {
    Q_OBJECT
public:
    QWidget* window = nullptr;

private slots:
    void applicationNamedAsTheDesktopKnowsIt()
    {
        QCOMPARE(QApplication::applicationName(), QStringLiteral("Vandrel"));
        QCOMPARE(QApplication::organizationName(), QStringLiteral("Hollin"));
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("org.hollin.vandrel"));
        QVERIFY(qobject_cast<ApplicationStyle*>(QApplication::style()));
    }

    void windowStartedAndShown()
    {
        QVERIFY(window);
        QVERIFY(window->isVisible());
        // Start-up ran: the title carries the version.
        QVERIFY2(window->windowTitle().startsWith(QStringLiteral("Vandrel v")), qPrintable(window->windowTitle()));
    }
};

int main(int argc, char* argv[])
{
    // A data folder of the test's own, found by the start-up through the
    // environment as on a user's machine.
    const QTemporaryDir home;
    if (!home.isValid() || !qputenv("XDG_DATA_HOME", home.path().toLocal8Bit()))
        return 1;
    int testResult = 1;
    bool ran = false;
    const int exitCode = runProgram(argc, argv, [&](QWidget& window) {
        ran = true;
        TestRunProgram test;
        test.window = &window;
        testResult = QTest::qExec(&test, argc, argv);
        QTimer::singleShot(0, [] { QCoreApplication::exit(7); });
    });
    if (!ran || exitCode != 7) {
        std::fprintf(stderr, "FAIL: the window was %s, and the program ended with %d, not the loop's 7\n",
                     ran ? "shown" : "never shown", exitCode);
        return 1;
    }
    return testResult;
}

#include "test_run_program.moc"
