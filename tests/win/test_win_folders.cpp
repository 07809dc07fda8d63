// The data folder below the common application-data folder, the running executable's path and the flush of a written
// file, on Windows.

#include "files/data_folder_path.h"
#include "files/file_sync_platform.h"
#include "files/folders_platform.h"
#include "version/version_platform.h"

#include <QString>
#include <QTest>

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <filesystem>
#include <fstream>

namespace {

// The folder for all users' application data through the newer shell call,
// so that the program's older call is checked against a second source.
std::wstring programDataFolder()
{
    PWSTR path = nullptr;
    std::wstring folder;
    // On failure the folder stays empty, which the caller's QVERIFY catches.
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &path)))
        folder = path;
    // The buffer is the caller's to free whether the call succeeded or not; a null pointer is
    // ignored.
    CoTaskMemFree(path);
    return folder;
}

QString text(const std::wstring& wide)
{
    return QString::fromStdWString(wide);
}

} // namespace

// Qt Test runs the private slots in order of declaration; a slot ending in _data fills the table
// for the slot named without that ending.
class WinFoldersTest : public QObject {
    Q_OBJECT

private slots:
    void dataFolderBelowCommonApplicationData()
    {
        using namespace vandrel::files;
        const std::wstring common = programDataFolder();
        QVERIFY(!common.empty());

        const auto root = platform::dataRoot();
        QVERIFY(root.has_value());
        QCOMPARE(text(*root), text(common));

        const std::wstring expected = common + L"\\Hollin\\Tarnfield\\";
        // Taken before dataFolderPath() runs. A missing folder gives INVALID_FILE_ATTRIBUTES, so
        // the comparison at the end works whether the folder exists on this machine or not.
        const DWORD before = GetFileAttributesW(expected.c_str());
        const auto folder = dataFolderPath();
        QVERIFY(folder.has_value());
        QCOMPARE(text(*folder), text(expected));
        // Naming the folder must not create it (a fresh Wine prefix has none).
        QCOMPARE(GetFileAttributesW(expected.c_str()), before);
    }

    void dataFolderBelowARootWithDelimiters_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "C:\\ProgramData"
                               << "C:\\ProgramData\\Hollin\\Tarnfield\\";
        QTest::newRow("drive root") << "C:\\"
                                    << "C:\\Hollin\\Tarnfield\\";
        // Only the delimiter at the end is exchanged: the trailing "/" gives way to one backslash,
        // while the "/" after "D:" stays.
        QTest::newRow("forward slashes") << "D:/Data/"
                                         << "D:/Data\\Hollin\\Tarnfield\\";
        // Both backslashes at the end shrink to one, but the two that begin a share name must
        // survive.
        QTest::newRow("share, doubled end") << "\\\\server\\share\\\\"
                                            << "\\\\server\\share\\Hollin\\Tarnfield\\";
    }

    void dataFolderBelowARootWithDelimiters()
    {
        QFETCH(QString, root);
        QFETCH(QString, expected);
        QCOMPARE(text(vandrel::files::dataFolderBelow(root.toStdWString())), expected);
    }

    void runningExecutablePath()
    {
        const std::wstring path = QString::fromStdString(vandrel::version::RunningExecutablePath()).toStdWString();
        // The size is tested first, so that indexes 1 and 2 exist; a drive path such as "C:\a"
        // passes, a share path does not.
        QVERIFY(path.size() > 3 && path[1] == L':' && path[2] == L'\\');
        QVERIFY(path.ends_with(L"\\test_win_folders.exe"));
        const DWORD attributes = GetFileAttributesW(path.c_str());
        QVERIFY(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0);
    }

    void fileSync()
    {
        using vandrel::files::platform::syncFileToDisk;
        const std::filesystem::path folder = std::filesystem::temp_directory_path();
        const std::filesystem::path file = folder / L"vandrel_sync_check.ini";
        {
            // The inner block closes the stream, so the bytes have left its buffer before
            // syncFileToDisk is given the path.
            std::ofstream out(file, std::ios::binary);
            out << "[General]\r\nLanguage=3\r\n";
        }
        QVERIFY(syncFileToDisk(file));
        std::filesystem::remove(file);
        // The same call on the removed file must fail, so it cannot pass by creating the file
        // anew.
        QVERIFY(!syncFileToDisk(file));
        QVERIFY(!syncFileToDisk(folder / L"no folder" / L"Vandrel.ini"));
    }
};

QTEST_APPLESS_MAIN(WinFoldersTest)
#include "test_win_folders.moc"
