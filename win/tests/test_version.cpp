// The version reader on Windows: the Win32 reader on this program's own resource, its error texts, and the portable
// reader against it.
#include "check.h"

#include "version/FileVerInf.h"
#include "version/portable_version_platform.h"

#include <windows.h>

#include <filesystem>
#include <string>

using vandrel::version::EVersionInfoError;
using vandrel::version::LastErrorText;
using vandrel::version::RunningExecutablePath;
using vandrel::version::TFileVersionInfo;

namespace {

// What FormatMessageW gives for `code`, asked here directly.
std::string systemText(DWORD code)
{
    LPWSTR buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    const std::wstring text = length != 0 && buffer != nullptr ? std::wstring(buffer, length) : std::wstring();
    LocalFree(buffer);
    return wincheck::utf8(text);
}

std::string besideThisProgram(const char* fileName)
{
    const std::u8string folder =
        std::filesystem::path(wincheck::wide(RunningExecutablePath())).parent_path().u8string();
    return std::string(folder.begin(), folder.end()) + "\\" + fileName;
}

bool isErrorText(const std::string& value)
{
    return value.rfind("Error #", 0) == 0;
}

// "Error #1813 - " of an error text: the code without the system's words,
// which differ between Windows, Wine and the portable reader's table.
std::string errorCodePart(const std::string& value)
{
    const std::size_t dash = value.find(" - ");
    return dash == std::string::npos ? value : value.substr(0, dash + 3);
}

} // namespace

WIN_TEST(version_of_this_program)
{
    TFileVersionInfo reader; // no name: the running executable
    CHECK_EQ(reader.VerFileCPID(), 0u);
    CHECK_EQ(reader.VerFileLangID(), 0u);
    CHECK_EQ(reader.StrVerFileVersion(), std::string("7.0.7.4"));
    CHECK_EQ(reader.VerFileLangID(), 0x0809u);
    CHECK_EQ(reader.VerFileCPID(), 1252u);
    CHECK_EQ(reader.StrVerFileProductVersion(), std::string("7074.0"));
    CHECK_EQ(reader.StrVerFileCompanyName(), std::string("Kelvara"));
    CHECK(!reader.HoldsVersionBlock());

    // The same file named explicitly reads the same.
    TFileVersionInfo named;
    named.setVerFileName(RunningExecutablePath());
    CHECK_EQ(named.StrVerFileVersion(), std::string("7.0.7.4"));
}

WIN_TEST(version_value_not_in_the_resource)
{
    TFileVersionInfo reader;
    for (int index : {0, 6, 10, 11}) { // Comments, LegalTrademarks, PrivateBuild, SpecialBuild
        const std::string value = reader.GetStrVerFile(index);
        // An error text, never an exception and never a value.
        if (!isErrorText(value))
            wincheck::fail(__FILE__, __LINE__, TFileVersionInfo::KeyName(index) + " gave " + wincheck::show(value));
        CHECK_EQ(reader.VerFileLangID(), 0x0809u);
    }
}

WIN_TEST(language_and_code_page_names)
{
    TFileVersionInfo reader;
    reader.StrVerFileVersion();

    wchar_t language[64] = {};
    CHECK(VerLanguageNameW(0x0809, language, 64) != 0);
    CHECK_EQ(reader.StrVerFileLang(), wincheck::utf8(language));

    CPINFOEXW info{};
    if (CHECK(GetCPInfoExW(1252, 0, &info)))
        CHECK_EQ(reader.StrVerFileCP(), wincheck::utf8(info.CodePageName));
}

WIN_TEST(version_without_translation_raises)
{
    TFileVersionInfo reader;
    reader.setVerFileName(besideThisProgram("vandrel_win_no_translation.exe"));
    for (int index = 0; index < 12; ++index) {
        bool raised = false;
        try {
            reader.GetStrVerFile(index);
        } catch (const EVersionInfoError& error) {
            raised = true;
            // The message is LastErrorText() of the failed query.
            CHECK(isErrorText(error.what()));
        }
        if (!raised)
            wincheck::fail(__FILE__, __LINE__, "no exception for " + TFileVersionInfo::KeyName(index));
        CHECK(!reader.HoldsVersionBlock());
        CHECK_EQ(reader.VerFileLangID(), 0u);
        CHECK_EQ(reader.VerFileCPID(), 0u);
    }
}

WIN_TEST(version_of_a_missing_file)
{
    TFileVersionInfo reader;
    reader.setVerFileName(besideThisProgram("Vandrel_missing.exe"));
    const std::string expected = "Error #2 - " + systemText(ERROR_FILE_NOT_FOUND);
    CHECK(expected.size() > std::string("Error #2 - ").size());
    for (int index = 0; index < 12; ++index)
        CHECK_EQ(reader.GetStrVerFile(index), expected);
    CHECK_EQ(reader.VerFileLangID(), 0u);

    reader.setVerFileName("Z:\\no such folder\\Vandrel.exe");
    CHECK(isErrorText(reader.StrVerFileVersion()));
}

WIN_TEST(last_error_text)
{
    SetLastError(ERROR_FILE_NOT_FOUND);
    const std::string text = LastErrorText();
    CHECK_EQ(text, "Error #2 - " + systemText(ERROR_FILE_NOT_FOUND));
    // The system's text as given, line break included.
    CHECK(text.ends_with("\r\n"));

    SetLastError(ERROR_SUCCESS);
    CHECK_EQ(LastErrorText(), std::string());

    // A text with an insert is given as it stands, not filled from nothing.
    SetLastError(ERROR_BAD_EXE_FORMAT);
    CHECK_EQ(LastErrorText(), "Error #193 - " + systemText(ERROR_BAD_EXE_FORMAT));

    // "%d": a code with the top bit set shows as a negative number.
    SetLastError(0xE0000001);
    CHECK_EQ(errorCodePart(LastErrorText()), std::string("Error #-536870911 - "));
}

// The portable reader, which the Linux build uses, reads the same Windows
// file to the same values as the Win32 API. Error texts agree in their code;
// their words are the system's. So are the names of language and code page,
// which Wine gives more briefly than Windows ("English", "ANSI Latin 1"): the
// Win32 reader's are checked against the API above, the portable reader's
// Windows names by the Linux tests.
WIN_TEST(portable_reader_agrees_with_win32)
{
    const auto& portablePlatform = vandrel::version::PortableVersionPlatformInstance();
    for (const std::string& file : {RunningExecutablePath(), besideThisProgram("Vandrel_missing.exe")}) {
        TFileVersionInfo win32;
        TFileVersionInfo portable(portablePlatform);
        win32.setVerFileName(file);
        portable.setVerFileName(file);
        for (int index = 0; index < 12; ++index) {
            const std::string expected = win32.GetStrVerFile(index);
            const std::string actual = portable.GetStrVerFile(index);
            if (isErrorText(expected))
                CHECK_EQ(errorCodePart(actual), errorCodePart(expected));
            else
                CHECK_EQ(actual, expected);
            CHECK_EQ(portable.VerFileLangID(), win32.VerFileLangID());
            CHECK_EQ(portable.VerFileCPID(), win32.VerFileCPID());
        }
    }

    // A resource without translation: both raise.
    TFileVersionInfo portableNoTranslation(portablePlatform);
    portableNoTranslation.setVerFileName(besideThisProgram("vandrel_win_no_translation.exe"));
    bool raised = false;
    try {
        portableNoTranslation.StrVerFileVersion();
    } catch (const EVersionInfoError&) {
        raised = true;
    }
    CHECK(raised);
}
