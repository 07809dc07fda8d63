// The version reader on its own executable, on PE files made here, on missing
// files and on files that change between reads.

#include "error_texts.h"
#include "program_description.h"
#include "test_images.h"
#include "version/FileVerInf.h"
#include "version/win_error.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

using namespace vandrel::version;
using namespace vandrel::version::test;

namespace {

// The result is UTF-8, also for paths.
std::string Std(const QString& text)
{
    return text.toStdString();
}

} // namespace

class VersionReaderTest : public QObject {
    Q_OBJECT

private:
    // Shared by all tests of the class and deleted with its files when the object is destroyed.
    // Tests therefore use different file names, unless they mean to overwrite a file.
    QTemporaryDir dir_;

    // Writes `block` as the version resource of a PE file and returns its path.
    std::string peFile(const QString& name, const Bytes& block)
    {
        const QString path = dir_.filePath(name);
        // `QVERIFY` cannot be used here, because on failure it returns without a value and this
        // function returns a string. `qFatal` ends the whole run instead.
        if (!WriteBytes(path, BuildPe32(block).bytes))
            qFatal("cannot write %s", qPrintable(path));
        return Std(path);
    }

private slots:
    // Qt Test runs this before the other tests and runs none of them if it fails, so they can rely
    // on the folder.
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // No file name is set, so the reader falls back to the running test executable, which carries
    // the same resource as the program.
    void ownExecutable()
    {
        TFileVersionInfo reader;
        // Language and code page are filled in by reading a string. Before the first read both are
        // 0, and language 0 has the name "Language Neutral".
        QCOMPARE(reader.VerFileCPID(), 0u);
        QCOMPARE(reader.VerFileLangID(), 0u);
        QCOMPARE(reader.StrVerFileLang(), std::string("Language Neutral"));

        QCOMPARE(reader.StrVerFileVersion(), std::string("7.0.7.4"));
        QCOMPARE(reader.VerFileLangID(), 2057u);
        QCOMPARE(reader.VerFileCPID(), 1252u);
        QCOMPARE(reader.StrVerFileProductVersion(), std::string("7074.0"));
        QCOMPARE(reader.StrVerFileCompanyName(), std::string("Kelvara"));
        QCOMPARE(reader.StrVerFileInternalName(), std::string("Vandrel"));
        QCOMPARE(reader.StrVerFileOriginalFilename(), std::string("Vandrel"));
        QCOMPARE(reader.StrVerFileProductName(), std::string("Vandrel"));
        QVERIFY(!reader.StrVerFileDescription().empty());
        QVERIFY(reader.StrVerFileCopyright().starts_with("Copyright"));
        QCOMPARE(reader.StrVerFileLang(), std::string("English (United Kingdom)"));
        QCOMPARE(reader.StrVerFileCP(), std::string("1252  (ANSI - Latin I)"));
        // The block is held only during a read and let go before the value is returned.
        QVERIFY(!reader.HoldsVersionBlock());
    }

    // The four of the reader's twelve keys that the program's description does not set.
    void absentKeysGiveTheErrorText_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("Comments") << 0;
        QTest::newRow("LegalTrademarks") << 6;
        QTest::newRow("PrivateBuild") << 10;
        QTest::newRow("SpecialBuild") << 11;
    }

    void absentKeysGiveTheErrorText()
    {
        QFETCH(int, index);
        TFileVersionInfo reader;
        std::string value;
        // A missing key must come back as a text. The catch turns an unexpected exception into a
        // failure that shows its message.
        try {
            value = reader.GetStrVerFile(index);
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        QCOMPARE(value, kNotFound);
        // The translation was found, only the key was not.
        QCOMPARE(reader.VerFileLangID(), 2057u);
        QVERIFY(!reader.HoldsVersionBlock());
    }

    void namedPropertiesReadTheirKeys()
    {
        // Every key present with a value naming it shows which property reads which key.
        auto description = ProgramDescription();
        // Removes the program's own strings, so a property that reads the wrong key cannot find a
        // plausible value by chance.
        description.strings.clear();
        // Makes each value name its key, such as "value of CompanyName", so two swapped properties
        // show up in the comparison below.
        for (int i = 0; i < 12; ++i)
            description.strings.emplace_back(TFileVersionInfo::KeyName(i), "value of " + TFileVersionInfo::KeyName(i));
        TFileVersionInfo reader;
        reader.setVerFileName(peFile("all.exe", ResourceOf(description)));
        const std::vector<std::pair<std::string, std::string>> read{
            {"Comments", reader.StrVerFileComments()},
            {"CompanyName", reader.StrVerFileCompanyName()},
            {"FileDescription", reader.StrVerFileDescription()},
            {"FileVersion", reader.StrVerFileVersion()},
            {"InternalName", reader.StrVerFileInternalName()},
            {"LegalCopyright", reader.StrVerFileCopyright()},
            {"LegalTrademarks", reader.StrVerFileTrademarks()},
            {"OriginalFilename", reader.StrVerFileOriginalFilename()},
            {"ProductName", reader.StrVerFileProductName()},
            {"ProductVersion", reader.StrVerFileProductVersion()},
            {"PrivateBuild", reader.StrVerFilePrivateBuild()},
            {"SpecialBuild", reader.StrVerFileSpecialBuild()},
        };
        for (const auto& [key, value] : read)
            QCOMPARE(value, "value of " + key);
        // Valid indexes run from 0 to 11; these two lie just outside on either side. They raise an
        // exception, unlike an absent key.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, reader.GetStrVerFile(12));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, reader.GetStrVerFile(-1));
    }

    // The same resource as in `ownExecutable`, but in a PE file made here, so the PE path is
    // tested whatever the format of the test executable is.
    void peWithProgramResource()
    {
        TFileVersionInfo reader;
        reader.setVerFileName(peFile("program.exe", ResourceOf(ProgramDescription())));
        QCOMPARE(reader.StrVerFileVersion(), std::string("7.0.7.4"));
        QCOMPARE(reader.StrVerFileProductVersion(), std::string("7074.0"));
        QCOMPARE(reader.VerFileLangID(), 2057u);
        QCOMPARE(reader.VerFileCPID(), 1252u);
        QCOMPARE(reader.StrVerFileComments(), kNotFound);
    }

    void linkedPeFiles_data()
    {
        QTest::addColumn<QString>("path");
#ifdef VANDREL_LINKED_PE32
        // Without the tools the table keeps its column but gets no rows.
        QTest::newRow("PE32") << QStringLiteral(VANDREL_LINKED_PE32);
        QTest::newRow("PE32+") << QStringLiteral(VANDREL_LINKED_PE64);
#endif
    }

    void linkedPeFiles()
    {
#ifndef VANDREL_LINKED_PE32
        // Has to come before `QFETCH`: with no rows there is no `path` to fetch.
        QSKIP("no resource compiler and PE linker (llvm-rc, lld-link) were found when the build was configured");
#endif
        // The Windows build's resource script, compiled and linked by real
        // tools into a resource-only DLL.
        QFETCH(QString, path);
        TFileVersionInfo reader;
        reader.setVerFileName(Std(path));
        QCOMPARE(reader.StrVerFileVersion(), std::string("7.0.7.4"));
        QCOMPARE(reader.StrVerFileProductVersion(), std::string("7074.0"));
        QCOMPARE(reader.StrVerFileCompanyName(), std::string("Kelvara"));
        QCOMPARE(reader.VerFileLangID(), 2057u);
        QCOMPARE(reader.VerFileCPID(), 1252u);
        QCOMPARE(reader.StrVerFileComments(), kNotFound);
    }

    // The translation names the string table to search. Without one no table can be chosen, and
    // the reader raises an exception, where a missing key only gives a text.
    void peWithoutTranslationRaises()
    {
        auto description = ProgramDescription();
        description.translations.clear();
        TFileVersionInfo reader;
        reader.setVerFileName(peFile("untranslated.exe", ResourceOf(description)));
        // The failure comes before the key matters, so every index has to behave alike.
        for (int index = 0; index < 12; ++index) {
            try {
                reader.GetStrVerFile(index);
                QFAIL("no exception");
            } catch (const EVersionInfoError& e) {
                QCOMPARE(std::string(e.what()), kNotFound);
            }
            QCOMPARE(reader.VerFileLangID(), 0u);
            QCOMPARE(reader.VerFileCPID(), 0u);
            // The block has to be released on the way out through an exception too.
            QVERIFY(!reader.HoldsVersionBlock());
        }
    }

    void translationTooShortRaises()
    {
        // A translation value of two bytes holds no whole entry.
        Bytes block = ResourceOf(ProgramDescription());
        // "Translation" is the last node: 6 header bytes, 24 of key, 2 of padding, 4 of value.
        const std::size_t translationNode = block.size() - 36;
        // Offset 2 is the value length, here lowered from 4 to 2. The node lengths and the bytes
        // stay as they were, so the block can still be walked and only the translation is
        // unusable.
        PutLe16(block, translationNode + 2, 2);
        TFileVersionInfo reader;
        reader.setVerFileName(peFile("short.exe", block));
        QVERIFY_THROWS_EXCEPTION(EVersionInfoError, reader.StrVerFileVersion());
        QVERIFY(!reader.HoldsVersionBlock());
    }

    void peWithKeyMissing()
    {
        TFileVersionInfo reader;
        // An empty text for FileVersion has to read like an absent key.
        reader.setVerFileName(peFile("nokey.exe", ResourceOf(WithString(ProgramDescription(), "FileVersion", ""))));
        QCOMPARE(reader.StrVerFileVersion(), kNotFound);
        // One failed lookup must not spoil the next.
        QCOMPARE(reader.StrVerFileCompanyName(), std::string("Kelvara"));
    }

    // A file without any resources gives its own error text, different from the one for a missing
    // type or key, and raises nothing.
    void peWithoutResource()
    {
        TFileVersionInfo reader;
        reader.setVerFileName(peFile("plain.exe", {}));
        for (int index = 0; index < 12; ++index)
            QCOMPARE(reader.GetStrVerFile(index), kNoResource);
        QCOMPARE(reader.VerFileLangID(), 0u);
    }

    void peWithOtherResourceOnly()
    {
        const QString path = dir_.filePath("icon.exe");
        // The version bytes are in the file but filed as an icon, so the reader must go by the
        // resource type and not by the content.
        QVERIFY(WriteBytes(path, BuildPe32(ResourceOf(ProgramDescription()), 3 /* RT_ICON */).bytes));
        TFileVersionInfo reader;
        reader.setVerFileName(Std(path));
        QCOMPARE(reader.StrVerFileVersion(), kNotFound);
    }

    void firstTranslationNamesTheTable()
    {
        // Tables of two languages; the first translation entry decides.
        auto description = WithString(ProgramDescription(), "FileVersion", "1.2.3.4");
        // The string table takes its name from this language and the code page: 0x040C and 1252
        // give "040C04E4", which the first translation entry below also names.
        description.language = 0x040C;
        description.translations = {{0x040C, 1252}, {0x0809, 1252}};
        TFileVersionInfo reader;
        reader.setVerFileName(peFile("french.exe", ResourceOf(description)));
        QCOMPARE(reader.StrVerFileVersion(), std::string("1.2.3.4"));
        QCOMPARE(reader.VerFileLangID(), 0x040Cu);
        QCOMPARE(reader.StrVerFileLang(), std::string("French (France)"));

        // The second entry would lead to the existing table, but the reader does not fall back to
        // it.
        description.translations = {{0x0809, 1252}, {0x040C, 1252}};
        reader.setVerFileName(peFile("french2.exe", ResourceOf(description)));
        QCOMPARE(reader.StrVerFileVersion(), kNotFound); // no "080904E4" table in this file
        // The language comes from the entry that was tried, although its table was not found.
        QCOMPARE(reader.VerFileLangID(), 0x0809u);
    }

    // clang-format off
    void namesOfLanguageAndCodePage_data()
    {
        QTest::addColumn<uint>("language");
        QTest::addColumn<uint>("codePage");
        QTest::addColumn<QString>("languageName");
        QTest::addColumn<QString>("codePageName");
        // The code page number is padded to five places before the space and the name, hence the
        // three spaces after 437.
        QTest::newRow("en-US 437") << 0x0409u << 437u << "English (United States)" << "437   (OEM - United States)";
        QTest::newRow("de-DE UTF-8") << 0x0407u << 65001u << "German (Germany)" << "65001 (UTF-8)";
        QTest::newRow("es-ES 1252") << 0x0C0Au << 1252u << "Spanish (Spain, International Sort)"
                                    << "1252  (ANSI - Latin I)";
        // 0x1234 is 4660, a code page without a known name. Such a number is shown as "Unicode",
        // just like 1200 below.
        QTest::newRow("unknown code page") << 0x0410u << 0x1234u << "Italian (Italy)" << "Unicode";
        // An unknown language is shown with its number in four hexadecimal digits.
        QTest::newRow("unknown language") << 0x7C7Cu << 1251u << "Unknown language (0x7C7C)"
                                          << "1251  (ANSI - Cyrillic)";
        QTest::newRow("neutral") << 0x0000u << 1200u << "Language Neutral" << "Unicode";
    }
    // clang-format on

    void namesOfLanguageAndCodePage()
    {
        QFETCH(uint, language);
        QFETCH(uint, codePage);
        QFETCH(QString, languageName);
        QFETCH(QString, codePageName);
        auto description = ProgramDescription();
        // The table name and the translation are set to the same pair. If they differed,
        // FileVersion would not be found and the check below would fail.
        description.language = std::uint16_t(language);
        description.codePage = std::uint16_t(codePage);
        description.translations = {{description.language, description.codePage}};
        TFileVersionInfo reader;
        // The row's tag makes the file name different for each row.
        reader.setVerFileName(
            peFile(QStringLiteral("lang%1.exe").arg(QTest::currentDataTag()), ResourceOf(description)));
        // This read has to come first, since it loads the language and code page checked after it.
        QCOMPARE(reader.StrVerFileVersion(), std::string("7.0.7.4"));
        QCOMPARE(reader.VerFileLangID(), language);
        QCOMPARE(reader.VerFileCPID(), codePage);
        QCOMPARE(QString::fromStdString(reader.StrVerFileLang()), languageName);
        QCOMPARE(QString::fromStdString(reader.StrVerFileCP()), codePageName);
    }

    void nonAsciiValueComesOutAsUtf8()
    {
        TFileVersionInfo reader;
        reader.setVerFileName(
            peFile("utf.exe",
                   ResourceOf(WithString(ProgramDescription(), "LegalCopyright", "\xC2\xA9 Hollin \xF0\x9F\x93\xA1"))));
        QCOMPARE(reader.StrVerFileCopyright(), std::string("\xC2\xA9 Hollin \xF0\x9F\x93\xA1"));
    }

    void missingFileAndFolder()
    {
        TFileVersionInfo reader;
        reader.setVerFileName(Std(dir_.filePath("absent.exe")));
        // Trouble with the file itself is returned as a text too, not raised.
        QCOMPARE(reader.StrVerFileVersion(), kNoFile);
        QCOMPARE(reader.VerFileCPID(), 0u);
        // A folder exists but cannot be read as a file, so it gives error 5 and not the
        // missing-file text.
        reader.setVerFileName(Std(dir_.path()));
        QCOMPARE(reader.StrVerFileVersion(), std::string("Error #5 - Access is denied.\r\n"));
        const QString text = dir_.filePath("text.txt");
        // A hundred letters do not begin like an executable, so the file opens but its format is
        // refused.
        QVERIFY(WriteBytes(text, Bytes(100, std::byte{'a'})));
        reader.setVerFileName(Std(text));
        QCOMPARE(reader.StrVerFileVersion(), kBadFormat);
    }

    // The reader keeps no content between reads. The file is replaced and then deleted under the
    // same name, without setting the name again, and each read must show the current state.
    void rereadsTheFileAtEveryRead()
    {
        const std::string path = peFile("changing.exe",
                                        ResourceOf(WithString(ProgramDescription(), "FileVersion", "1.0.0.0")));
        TFileVersionInfo reader;
        reader.setVerFileName(path);
        QCOMPARE(reader.StrVerFileVersion(), std::string("1.0.0.0"));
        QCOMPARE(reader.StrVerFileVersion(), std::string("1.0.0.0"));

        // Changes the language along with the version. A reader that kept the old translation
        // would look for the table "080904E4" and miss the new value.
        auto french = WithString(ProgramDescription(), "FileVersion", "2.0.0.0");
        french.language = 0x040C;
        french.translations = {{0x040C, 1252}};
        peFile("changing.exe", ResourceOf(french));
        QCOMPARE(reader.StrVerFileVersion(), std::string("2.0.0.0"));
        QCOMPARE(reader.VerFileLangID(), 0x040Cu);

        QVERIFY(QFile::remove(QString::fromStdString(path)));
        QCOMPARE(reader.StrVerFileVersion(), kNoFile);
        QCOMPARE(reader.VerFileLangID(), 0u); // cleared by the failed read
    }

    void verFileNameDefaultsToTheRunningExecutable()
    {
        TFileVersionInfo reader;
        const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
        // Both sides are made canonical, because a symbolic link can give one file two different
        // paths.
        QCOMPARE(QFileInfo(QString::fromStdString(reader.VerFileName())).canonicalFilePath(), self);

        const std::string other = peFile("named.exe",
                                         ResourceOf(WithString(ProgramDescription(), "FileVersion", "3.0")));
        reader.setVerFileName(other);
        QCOMPARE(reader.VerFileName(), other);
        // Setting the same name again must leave it in place.
        reader.setVerFileName(other);
        QCOMPARE(reader.VerFileName(), other);
        QCOMPARE(reader.StrVerFileVersion(), std::string("3.0"));

        // An empty name brings back the default, the running executable.
        reader.setVerFileName("");
        QCOMPARE(QFileInfo(QString::fromStdString(reader.VerFileName())).canonicalFilePath(), self);
        QCOMPARE(reader.StrVerFileVersion(), std::string("7.0.7.4"));
    }

    void lastErrorText()
    {
        // Error 0 means no error, so the text is empty and not "Error #0".
        SetPortableLastError(0);
        QCOMPARE(LastErrorText(), std::string());
        SetPortableLastError(2);
        QCOMPARE(LastErrorText(), kNoFile);
        SetPortableLastError(193);
        QCOMPARE(LastErrorText(), kBadFormat);
        SetPortableLastError(4242); // no text known: the description stays empty
        QCOMPARE(LastErrorText(), std::string("Error #4242 - "));
        // The number is printed as a signed 32-bit value: 0x80070002 is 2147942402, and taking
        // away 4294967296 leaves -2147024894.
        SetPortableLastError(0x80070002u);
        QCOMPARE(LastErrorText(), std::string("Error #-2147024894 - "));

        // Each thread has its own.
        SetPortableLastError(2);
        // Neither 0 nor 2, so the checks can tell a value that was never written from a fresh
        // thread's 0 or an inherited 2.
        std::uint32_t seenThere = 99;
        // The temporary thread is joined at once, so `seenThere` is written before it is read
        // below.
        std::thread([&] {
            seenThere = PortableLastError();
            SetPortableLastError(5);
        }).join();
        QCOMPARE(seenThere, 0u);
        // The 5 set in the other thread must not reach this one.
        QCOMPARE(PortableLastError(), 2u);
    }
};

// No GUI is needed, but the `QCoreApplication` made here is, for the tests that ask for the path
// of the running executable.
QTEST_GUILESS_MAIN(VersionReaderTest)
#include "test_version_reader.moc"
