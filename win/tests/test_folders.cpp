// The data folder below the common application-data folder, the running executable's path and the flush of a written
// file, on Windows.
#include "check.h"

#include "files/data_folder_path.h"
#include "files/file_sync_platform.h"
#include "files/folders_platform.h"
#include "version/version_platform.h"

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
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &path)))
        folder = path;
    CoTaskMemFree(path);
    return folder;
}

std::filesystem::path temporaryFolder()
{
    return std::filesystem::temp_directory_path();
}

} // namespace

WIN_TEST(data_folder_below_common_application_data)
{
    using namespace vandrel::files;
    const std::wstring common = programDataFolder();
    CHECK(!common.empty());

    const auto root = platform::dataRoot();
    if (!CHECK(root.has_value()))
        return;
    CHECK_EQ(*root, common);

    const std::wstring expected = common + L"\\Hollin\\Tarnfield\\";
    const DWORD before = GetFileAttributesW(expected.c_str());
    const auto folder = dataFolderPath();
    if (!CHECK(folder.has_value()))
        return;
    CHECK_EQ(*folder, expected);
    // Naming the folder must not create it (a fresh Wine prefix has none).
    CHECK_EQ(GetFileAttributesW(expected.c_str()), before);
}

WIN_TEST(data_folder_below_a_root_with_delimiters)
{
    using vandrel::files::dataFolderBelow;
    struct Case {
        const wchar_t* root;
        const wchar_t* expected;
    };
    for (const Case& c : {Case{L"C:\\ProgramData", L"C:\\ProgramData\\Hollin\\Tarnfield\\"},
                          Case{L"C:\\", L"C:\\Hollin\\Tarnfield\\"}, Case{L"D:/Data/", L"D:/Data\\Hollin\\Tarnfield\\"},
                          Case{L"\\\\server\\share\\\\", L"\\\\server\\share\\Hollin\\Tarnfield\\"}})
        CHECK_EQ(dataFolderBelow(c.root), std::wstring(c.expected));
}

WIN_TEST(running_executable_path)
{
    const std::wstring path = wincheck::wide(vandrel::version::RunningExecutablePath());
    CHECK(path.size() > 3 && path[1] == L':' && path[2] == L'\\');
    CHECK(path.ends_with(L"\\vandrel_win_tests.exe"));
    const DWORD attributes = GetFileAttributesW(path.c_str());
    CHECK(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0);
}

WIN_TEST(file_sync)
{
    using vandrel::files::platform::syncFileToDisk;
    const std::filesystem::path file = temporaryFolder() / L"vandrel_sync_check.ini";
    {
        std::ofstream out(file, std::ios::binary);
        out << "[General]\r\nLanguage=3\r\n";
    }
    CHECK(syncFileToDisk(file));
    std::filesystem::remove(file);
    CHECK(!syncFileToDisk(file));
    CHECK(!syncFileToDisk(temporaryFolder() / L"no folder" / L"Vandrel.ini"));
}
