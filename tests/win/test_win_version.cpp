// The version reader on Windows: the Win32 reader on this program's own resource, its error texts, and the portable
// reader against it.

#include "version/FileVerInf.h"
#include "version/portable_version_platform.h"

#include <QString>
#include <QTest>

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
    return QString::fromStdWString(text).toStdString();
}

std::string besideThisProgram(const char* fileName)
{
    const std::u8string folder =
        std::filesystem::path(QString::fromStdString(RunningExecutablePath()).toStdWString()).parent_path().u8string();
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

class WinVersionTest : public QObject {
    Q_OBJECT

private slots:
    void versionOfThisProgram()
    {
        TFileVersionInfo reader; // no name: the running executable
        QCOMPARE(reader.VerFileCPID(), 0u);
        QCOMPARE(reader.VerFileLangID(), 0u);
        QCOMPARE(reader.StrVerFileVersion(), std::string("7.0.7.4"));
        QCOMPARE(reader.VerFileLangID(), 0x0809u);
        QCOMPARE(reader.VerFileCPID(), 1252u);
        QCOMPARE(reader.StrVerFileProductVersion(), std::string("7074.0"));
        QCOMPARE(reader.StrVerFileCompanyName(), std::string("Kelvara"));
        QVERIFY(!reader.HoldsVersionBlock());

        // The same file named explicitly reads the same.
        TFileVersionInfo named;
        named.setVerFileName(RunningExecutablePath());
        QCOMPARE(named.StrVerFileVersion(), std::string("7.0.7.4"));
    }

    void valueNotInTheResource()
    {
        TFileVersionInfo reader;
        for (int index : {0, 6, 10, 11}) { // Comments, LegalTrademarks, PrivateBuild, SpecialBuild
            const std::string value = reader.GetStrVerFile(index);
            // An error text, never an exception and never a value.
            QVERIFY2(isErrorText(value), (TFileVersionInfo::KeyName(index) + " gave " + value).c_str());
            QCOMPARE(reader.VerFileLangID(), 0x0809u);
        }
    }

    void languageAndCodePageNames()
    {
        TFileVersionInfo reader;
        reader.StrVerFileVersion();

        wchar_t language[64] = {};
        QVERIFY(VerLanguageNameW(0x0809, language, 64) != 0);
        QCOMPARE(QString::fromStdString(reader.StrVerFileLang()), QString::fromWCharArray(language));

        CPINFOEXW info{};
        QVERIFY(GetCPInfoExW(1252, 0, &info));
        QCOMPARE(QString::fromStdString(reader.StrVerFileCP()), QString::fromWCharArray(info.CodePageName));
    }

    void resourceWithoutTranslationRaises()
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
                QVERIFY(isErrorText(error.what()));
            }
            QVERIFY2(raised, ("no exception for " + TFileVersionInfo::KeyName(index)).c_str());
            QVERIFY(!reader.HoldsVersionBlock());
            QCOMPARE(reader.VerFileLangID(), 0u);
            QCOMPARE(reader.VerFileCPID(), 0u);
        }
    }

    void missingFile()
    {
        TFileVersionInfo reader;
        reader.setVerFileName(besideThisProgram("Vandrel_missing.exe"));
        const std::string expected = "Error #2 - " + systemText(ERROR_FILE_NOT_FOUND);
        QVERIFY(expected.size() > std::string("Error #2 - ").size());
        for (int index = 0; index < 12; ++index)
            QCOMPARE(reader.GetStrVerFile(index), expected);
        QCOMPARE(reader.VerFileLangID(), 0u);

        reader.setVerFileName("Z:\\no such folder\\Vandrel.exe");
        QVERIFY(isErrorText(reader.StrVerFileVersion()));
    }

    void lastErrorText()
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        const std::string text = LastErrorText();
        QCOMPARE(text, "Error #2 - " + systemText(ERROR_FILE_NOT_FOUND));
        // The system's text as given, line break included.
        QVERIFY(text.ends_with("\r\n"));

        SetLastError(ERROR_SUCCESS);
        QCOMPARE(LastErrorText(), std::string());

        // A text with an insert is given as it stands, not filled from nothing.
        SetLastError(ERROR_BAD_EXE_FORMAT);
        QCOMPARE(LastErrorText(), "Error #193 - " + systemText(ERROR_BAD_EXE_FORMAT));

        // "%d": a code with the top bit set shows as a negative number.
        SetLastError(0xE0000001);
        QCOMPARE(errorCodePart(LastErrorText()), std::string("Error #-536870911 - "));
    }

    // The portable reader, which the Linux build uses, reads the same Windows
    // file to the same values as the Win32 API. Error texts agree in their
    // code; their words are the system's. So are the names of language and
    // code page, which Wine gives more briefly than Windows ("English", "ANSI
    // Latin 1"): the Win32 reader's are checked against the API above, the
    // portable reader's Windows names by the Linux tests.
    void portableReaderAgreesWithWin32()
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
                    QCOMPARE(errorCodePart(actual), errorCodePart(expected));
                else
                    QCOMPARE(actual, expected);
                QCOMPARE(portable.VerFileLangID(), win32.VerFileLangID());
                QCOMPARE(portable.VerFileCPID(), win32.VerFileCPID());
            }
        }

        // A resource without translation: both raise.
        TFileVersionInfo portableNoTranslation(portablePlatform);
        portableNoTranslation.setVerFileName(besideThisProgram("vandrel_win_no_translation.exe"));
        QVERIFY_THROWS_EXCEPTION(EVersionInfoError, portableNoTranslation.StrVerFileVersion());
    }
};

QTEST_APPLESS_MAIN(WinVersionTest)
#include "test_win_version.moc"
