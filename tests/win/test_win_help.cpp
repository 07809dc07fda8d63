// Starting a help program through the shell, on Windows: a missing program is reported, at once and without a window.

#include "help/help_platform.h"

#include <QTest>

#include <filesystem>

class WinHelpTest : public QObject {
    Q_OBJECT

private slots:
    void launchOfMissingProgram()
    {
        const std::filesystem::path missing = std::filesystem::temp_directory_path() / "VandrelXX_Help.exe";
        std::filesystem::remove(missing);
        const std::u8string name = missing.u8string();
        const vandrel::help::PlatformStartResult result = vandrel::help::platformStartHelp(
            std::string(name.begin(), name.end()), 0);
        // SE_ERR_FNF (2): the shell says the file is not there.
        QVERIFY(result.outcome == vandrel::help::PlatformStartResult::Outcome::Missing);
        QVERIFY(result.error.empty());
    }
};

QTEST_APPLESS_MAIN(WinHelpTest)
#include "test_win_help.moc"
