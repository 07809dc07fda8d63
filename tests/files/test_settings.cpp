// Tests of the settings file: reading and writing keys as the Windows profile functions do, and failing safely.
#include "files/settings.h"
#include "support/file_content.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

using vandrel::files::FileStatus;
using vandrel::files::Settings;
using vandrel::files::settingsReadRefusal;
using vandrel::files::SettingsWriteError;

using vandrel::test::contentOf;

namespace {

const QString General = QStringLiteral("General");

void putContent(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // WriteOnly on its own already truncates an existing file, so nothing of a longer earlier
    // content stays behind the new one.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
}

// The text as UTF-16 code units, high byte first when `bigEndian`.
QByteArray utf16Units(QStringView text, bool bigEndian)
{
    QByteArray bytes;
    // The loop goes by code units, not characters, so a character outside the basic plane gives
    // its two surrogates and a lone surrogate passes through unchanged. The rows with lone
    // surrogates depend on this. 'A' (0x0041) becomes 41 00 in little-endian order and 00 41 in
    // big-endian order.
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8);
        const char low = char(c.unicode() & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// A UTF-16 settings file as Notepad saves it: the byte-order mark, then the text.
QByteArray utf16File(QStringView text, bool bigEndian)
{
    return (bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE")) + utf16Units(text, bigEndian);
}

// The permission tests skip themselves when this is true, because the superuser is not held back
// by permission bits. Elsewhere than on Unix it is false and those tests are not skipped on its
// account.
bool runsAsRoot()
{
#ifdef Q_OS_UNIX
    return ::geteuid() == 0;
#else
    return false;
#endif
}

} // namespace

// The tests compare the raw bytes on disk through contentOf() as well as the values read back, so
// that line ends, blanks and the encoding are checked too.
class SettingsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    // Set anew by init() before each test and each data row. Tests that need a file put it here
    // themselves; the others start without one.
    QString path_;

    // Asserts that the write throws the settings error with its exact message
    // and leaves the file as it was (or absent).
    void expectWriteFailure(Settings& settings, const QByteArray& before, bool existed)
    {
        try {
            // The value must differ from what the caller stored, because writing an equal value
            // leaves the file alone and would not fail. The callers with a file store either
            // Language=1 or no such key.
            settings.writeInteger(General, "Language", 12345);
            QFAIL("the write did not fail");
        } catch (const SettingsWriteError& error) {
            QCOMPARE(QString::fromUtf8(error.what()), "Unable to write to " + settings.filePath());
            QCOMPARE(error.filePath(), settings.filePath());
        }
        QCOMPARE(QFile::exists(settings.filePath()), existed);
        if (existed)
            QCOMPARE(contentOf(settings.filePath()), before);
    }

private slots:
    void init()
    {
        QVERIFY(dir_.isValid());
        path_ = dir_.filePath("Vandrel.ini");
        // This removes files and links but not folders, so a test that makes a folder under this
        // name has to remove it itself before it ends.
        QFile::remove(path_);
    }

    void readInteger_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("expected");
        // This must stay equal to the default that readInteger() passes. No row stores -42, so
        // getting it back means that the text was refused and not that it was read as a number.
        const int def = -42;
        QTest::newRow("decimal") << QByteArray("3") << 3;
        QTest::newRow("zero is a value") << QByteArray("0") << 0;
        QTest::newRow("hex") << QByteArray("0x3") << 3;
        QTest::newRow("hex upper prefix, mixed digits") << QByteArray("0X1f") << 31;
        QTest::newRow("prefix alone") << QByteArray("0x") << def;
        QTest::newRow("hex with a bad digit") << QByteArray("0x1g") << def;
        QTest::newRow("negative") << QByteArray("-5") << -5;
        QTest::newRow("plus sign") << QByteArray("+8") << 8;
        QTest::newRow("sign alone") << QByteArray("-") << def;
        QTest::newRow("negative hex is no number") << QByteArray("-0x5") << def;
        QTest::newRow("letters") << QByteArray("abc") << def;
        QTest::newRow("trailing letters") << QByteArray("12abc") << def;
        QTest::newRow("inner blank") << QByteArray("5 6") << def;
        QTest::newRow("empty") << QByteArray("") << def;
        // Too large a number gives the default; it is neither cut to the range nor wrapped.
        // Wrapped to 32 bits, 2147483648 would come back as -2147483648, which the row one past
        // the largest would show.
        QTest::newRow("beyond 64 bits") << QByteArray("99999999999999999999999") << def;
        QTest::newRow("beyond 32 bits") << QByteArray("99999999999") << def;
        QTest::newRow("largest") << QByteArray("2147483647") << 2147483647;
        QTest::newRow("one past largest") << QByteArray("2147483648") << def;
        // Written as a difference because 2147483648 does not fit into an int, so its negation
        // would not be an int constant either.
        QTest::newRow("smallest") << QByteArray("-2147483648") << int(-2147483647 - 1);
        QTest::newRow("one past smallest") << QByteArray("-2147483649") << def;
        QTest::newRow("largest hex") << QByteArray("0x7FFFFFFF") << 2147483647;
        // Hex digits are a value and not a bit pattern: 0x80000000 is not taken for the smallest
        // int, and 0x1FFFFFFFF is not cut down to its low 32 bits, which would be -1.
        QTest::newRow("hex past largest") << QByteArray("0x80000000") << def;
        QTest::newRow("hex beyond 32 bits") << QByteArray("0x1FFFFFFFF") << def;
        QTest::newRow("blanks around") << QByteArray(" 7 ") << 7;
        QTest::newRow("tab around") << QByteArray("\t7\t") << 7;
        // The quotes are taken off before the number is read, as they are for strings.
        QTest::newRow("quoted") << QByteArray("\"9\"") << 9;
    }

    void readInteger()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, expected);
        putContent(path_, "[General]\r\nLanguage=" + stored + "\r\n");
        QCOMPARE(Settings(path_).readInteger(General, "Language", -42), expected);
    }

    // clang-format off
    void readString_data()
    {
        QTest::addColumn<QByteArray>("content"); // "<none>": no file at all
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        const QString def = "10001100001101000";
        // Rows that expect `def` are those where no key with an '=' is found in the section. A key
        // that is there with nothing after its '=' gives an empty string instead, so callers can
        // tell "set to nothing" from "not set".
        QTest::newRow("no file") << QByteArray("<none>") << General << "Languages" << def;
        QTest::newRow("empty file") << QByteArray("") << General << "Languages" << def;
        QTest::newRow("no section") << QByteArray("[Other]\r\nLanguages=1\r\n") << General << "Languages" << def;
        QTest::newRow("no key") << QByteArray("[General]\r\nLanguage=1\r\n") << General << "Languages" << def;
        QTest::newRow("key without '='") << QByteArray("[General]\r\nLanguages\r\n") << General << "Languages" << def;
        QTest::newRow("commented out") << QByteArray("[General]\r\n;Languages=1\r\n") << General << "Languages" << def;
        QTest::newRow("empty value") << QByteArray("[General]\r\nLanguages=\r\n") << General << "Languages" << "";
        QTest::newRow("blank value") << QByteArray("[General]\r\nLanguages=   \r\n") << General << "Languages" << "";
        QTest::newRow("value") << QByteArray("[General]\r\nLanguages=101\r\n") << General << "Languages" << "101";
        QTest::newRow("blanks trimmed") << QByteArray("  [General]  \r\n\t Languages \t=  1 0 1 \t\r\n") << General
                                        << "Languages" << "1 0 1";
        QTest::newRow("'=' inside value") << QByteArray("[General]\r\nLanguages=a=b\r\n") << General << "Languages"
                                          << "a=b";
        QTest::newRow("names in other case") << QByteArray("[GENERAL]\r\nlanguages=1\r\n") << "general"
                                             << "LANGUAGES" << "1";
        QTest::newRow("names asked with blanks") << QByteArray("[General]\r\nLanguages=1\r\n") << " General "
                                                 << "\tLanguages " << "1";
        // The header ends at the last ']' of its line, so the name here is "Gen]eral". Ending it
        // at the first one would give "Gen", and the key would not be found.
        QTest::newRow("name up to the last ']'") << QByteArray("[Gen]eral]\r\nLanguages=1\r\n") << "Gen]eral"
                                                 << "Languages" << "1";
        // Only the outer pair goes, and blanks are trimmed outside it, so `" a "` keeps its inner
        // blanks. Quotes are the way to store a value that begins or ends with a blank.
        QTest::newRow("double quotes stripped") << QByteArray("[General]\r\nLanguages=\" a \"\r\n") << General
                                                << "Languages" << " a ";
        QTest::newRow("single quotes stripped") << QByteArray("[General]\r\nLanguages='b'\r\n") << General
                                                << "Languages" << "b";
        QTest::newRow("unmatched quotes kept") << QByteArray("[General]\r\nLanguages=\"b'\r\n") << General
                                               << "Languages" << "\"b'";
        // A single quote character is both the first and the last of the value. It does not count
        // as a pair, so the length has to be looked at before anything is stripped.
        QTest::newRow("lone quote kept") << QByteArray("[General]\r\nLanguages=\"\r\n") << General << "Languages"
                                         << "\"";
        QTest::newRow("key in a later section") << QByteArray("[General]\r\n[Other]\r\nLanguages=1\r\n") << General
                                                << "Languages" << def;
        // The search ends with the first section of the name, even when the key stands in a second
        // one. writeEdits has the matching row, where the key is added to the first section and
        // the second is left as it was.
        QTest::newRow("first section of a name counts")
            << QByteArray("[General]\r\nA=1\r\n[General]\r\nLanguages=2\r\n") << General << "Languages" << def;
        QTest::newRow("first key of a name counts") << QByteArray("[General]\r\nLanguages=1\r\nLanguages=2\r\n")
                                                    << General << "Languages" << "1";
        QTest::newRow("LF line ends") << QByteArray("[A]\nx=1\n[General]\nLanguages=2\n") << General << "Languages"
                                      << "2";
        QTest::newRow("CR line ends") << QByteArray("[A]\rx=1\r[General]\rLanguages=2\r") << General << "Languages"
                                      << "2";
        // The mark stands before the '[' and has to be skipped, or the first line would not be
        // seen as a header.
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[General]\r\nLanguages=3\r\n") << General
                                         << "Languages" << "3";
        // Names are compared without regard to case beyond ASCII too: "GÉNÉRAL" has to find
        // "Général".
        QTest::newRow("UTF-8") << QByteArray("[Général]\r\nSprache=Türkçe\r\n") << "GÉNÉRAL" << "sprache"
                               << "Türkçe";
    }
    // clang-format on

    void readString()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        if (content != "<none>")
            putContent(path_, content);
        QCOMPARE(Settings(path_).readString(section, key, "10001100001101000"), expected);
    }

    void readStringDropsTrailingSpacesOfDefault()
    {
        // Only the end of the default is trimmed: the two trailing blanks go and the leading one
        // stays. With no file on disk the default is what comes back.
        QCOMPARE(Settings(path_).readString(General, "Languages", " 101  "), " 101");
    }

    void readsTouchNothing()
    {
        Settings settings(path_);
        QCOMPARE(settings.readInteger(General, "Language", 0), 0);
        QCOMPARE(settings.readString(General, "Languages", "x"), "x");
        // With nothing written, release() accepts that there is no file. After a write the same
        // state is an error, as releaseReportsFileGoneMissing shows.
        settings.release();
        QVERIFY(!QFile::exists(path_));
    }

    void newFileListsLanguageFirst()
    {
        Settings settings(path_);
        settings.writeInteger(General, "Language", 3);
        // The second key goes after the first in the same section, so the order of the writes
        // decides the order in a new file.
        settings.writeString(General, "Languages", "10001100001101000");
        settings.release();
        QCOMPARE(contentOf(path_), QByteArray("[General]\r\nLanguage=3\r\nLanguages=10001100001101000\r\n"));
        // The object can still be read from after release().
        QCOMPARE(settings.readInteger(General, "Language", 0), 3);
        QCOMPARE(settings.readString(General, "Languages", "x"), "10001100001101000");
    }

    void roundTripKeepsEverythingElse()
    {
        // Line ends are mixed on purpose. The lone CR after "keep me" is followed by CR LF, which
        // has to count as one line end and then a blank line. The last line has no end at all.
        const QByteArray before = "; Vandrel settings\r\n"
                                  "\r\n"
                                  "[Window]\r\n"
                                  "Left=10\n"
                                  "odd line without equals\r\n"
                                  "  \r\n"
                                  "[general]\r\n"
                                  "  LANGUAGE = 1   \r\n"
                                  "Extra= keep me \r"
                                  "\r\n"
                                  "[Other]\r\n"
                                  "Language=99";
        putContent(path_, before);

        Settings settings(path_);
        settings.writeInteger(General, "Language", -7);
        settings.writeString(General, "Languages", "");
        // The section is asked for as "other" and stands in the file as "[Other]". The key must
        // join that section and the header must keep its spelling.
        settings.writeString("other", "Key", "v");
        settings.writeString("New", "A", "b");
        settings.release();

        // In the changed line the indent, the name's case and the blanks around '=' stay, while
        // the old value goes with the blanks behind it. "Languages=" is put before the blank line
        // that closes its section. "Language=99" first gets the line end it lacked, so that
        // "Key=v" starts on a line of its own, and the new section comes last.
        const QByteArray after = "; Vandrel settings\r\n"
                                 "\r\n"
                                 "[Window]\r\n"
                                 "Left=10\n"
                                 "odd line without equals\r\n"
                                 "  \r\n"
                                 "[general]\r\n"
                                 "  LANGUAGE = -7\r\n"
                                 "Extra= keep me \r"
                                 "Languages=\r\n"
                                 "\r\n"
                                 "[Other]\r\n"
                                 "Language=99\r\n"
                                 "Key=v\r\n"
                                 "[New]\r\n"
                                 "A=b\r\n";
        QCOMPARE(contentOf(path_), after);
        QCOMPARE(settings.readInteger(General, "Language", 0), -7);
        QCOMPARE(settings.readString(General, "Languages", "default"), "");
        // The value is trimmed in what is returned only; on disk the blanks around "keep me" are
        // still there, as the comparison above shows.
        QCOMPARE(settings.readString(General, "Extra", ""), "keep me");
        QCOMPARE(settings.readInteger("Window", "Left", 0), 10);
        QCOMPARE(settings.readInteger("Other", "Language", 0), 99);
    }

    // clang-format off
    void writeEdits_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("empty file") << QByteArray("") << "2" << QByteArray("[General]\r\nLanguage=2\r\n");
        QTest::newRow("byte-order mark kept") << QByteArray("\xEF\xBB\xBF[General]\r\nLanguage=1\r\n") << "2"
                                              << QByteArray("\xEF\xBB\xBF[General]\r\nLanguage=2\r\n");
        QTest::newRow("byte-order mark only") << QByteArray("\xEF\xBB\xBF") << "2"
                                              << QByteArray("\xEF\xBB\xBF[General]\r\nLanguage=2\r\n");
        QTest::newRow("header without line break") << QByteArray("[General]") << "2"
                                                   << QByteArray("[General]\r\nLanguage=2\r\n");
        // Added lines end in CR LF even in a file that uses LF, and the lines already there are
        // not converted.
        QTest::newRow("LF file, new section") << QByteArray("[A]\nx=1\n") << "2"
                                              << QByteArray("[A]\nx=1\n[General]\r\nLanguage=2\r\n");
        // The new key goes after the last line of the section that is not blank, so the empty
        // lines keep separating it from "[X]".
        QTest::newRow("added before the blank lines") << QByteArray("[General]\r\n\r\n\r\n[X]\r\n") << "2"
                                                      << QByteArray("[General]\r\nLanguage=2\r\n\r\n\r\n[X]\r\n");
        // The blank before the name stays and the two behind it go, so that '=' follows the name
        // directly.
        QTest::newRow("key without '=' gains a value") << QByteArray("[General]\r\n language  \r\n") << "2"
                                                       << QByteArray("[General]\r\n language=2\r\n");
        QTest::newRow("comment is not the key") << QByteArray("[General]\r\n;Language=1\r\n") << "2"
                                                << QByteArray("[General]\r\n;Language=1\r\nLanguage=2\r\n");
        // Reading looks at the first section of a name only. If the write changed the key in
        // "[GENERAL]" instead, reading it back would give the default.
        QTest::newRow("first section of a name") << QByteArray("[General]\r\nA=1\r\n[GENERAL]\r\nLanguage=1\r\n")
                                                 << "2"
                                                 << QByteArray("[General]\r\nA=1\r\nLanguage=2\r\n[GENERAL]\r\n"
                                                               "Language=1\r\n");
        QTest::newRow("quoted value replaced") << QByteArray("[General]\r\nLanguage=\"1\"\r\n") << "2"
                                               << QByteArray("[General]\r\nLanguage=2\r\n");
        QTest::newRow("UTF-8 value") << QByteArray("[General]\r\nLanguage=1\r\n") << "Türkçe"
                                     << QByteArray("[General]\r\nLanguage=Türkçe\r\n");
        // UTF-16 files are written back in their own form; lines are added in it.
        QTest::newRow("UTF-16 LE mark only") << QByteArray("\xFF\xFE") << "2"
                                             << utf16File(u"[General]\r\nLanguage=2\r\n", false);
        // "A=1" has no line end, so one is added first, and like the new line it is written in
        // big-endian units. In plain single bytes it would shift every unit after it.
        QTest::newRow("UTF-16 BE, new key") << utf16File(u"[general]\r\nA=1", true) << "Türkçe"
                                            << utf16File(u"[general]\r\nA=1\r\nLanguage=Türkçe\r\n", true);
        // A half code unit at the end stays the last byte, after what is added.
        QTest::newRow("UTF-16 odd size")
            << utf16File(u"[X]\r\n", false) + '\x41' << "2"
            << utf16File(u"[X]\r\n[General]\r\nLanguage=2\r\n", false) + '\x41';
        // Surrogates without their partner, each on a line of its own, around
        // a key in a section that follows them.
        QTest::newRow("UTF-16 lone surrogates")
            << utf16File(u"[A]\r\nhigh=\xD800\r\n\xDC00\r\n[General]\r\nLanguage=1\r\nlast=\xDBFF", false) << "2"
            << utf16File(u"[A]\r\nhigh=\xD800\r\n\xDC00\r\n[General]\r\nLanguage=2\r\nlast=\xDBFF", false);
        // Without a mark the profile functions do not take a file for UTF-16 either.
        QTest::newRow("UTF-16 without mark stays UTF-8")
            << utf16Units(u"[General]\r\nLanguage=1\r\n", false) << "2"
            << utf16Units(u"[General]\r\nLanguage=1\r\n", false) + "\r\n[General]\r\nLanguage=2\r\n";
    }
    // clang-format on

    void writeEdits()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        putContent(path_, before);
        Settings settings(path_);
        settings.writeString(General, "Language", value);
        // The bytes are looked at without a release(), so the write must have reached the disk by
        // the time it returns. In the row without a mark, the zero byte after the last LF counts
        // as the start of another line, which is why a line end comes before the added section.
        QCOMPARE(contentOf(path_), after);
        // The same object reads the value back, so what it finds has to follow its own write. In
        // the row without a mark this also shows that the appended section is found behind text
        // that reads as no header.
        QCOMPARE(settings.readString(General, "Language", "default"), value);
    }

    // Notepad's "Unicode" file (and its big-endian form): the settings are read
    // from it, and the close writes them back in UTF-16, every other byte kept.
    void utf16RoundTrip_data()
    {
        QTest::addColumn<bool>("bigEndian");
        QTest::newRow("little-endian") << false;
        QTest::newRow("big-endian") << true;
    }

    void utf16RoundTrip()
    {
        QFETCH(bool, bigEndian);
        // The text holds characters of one to four bytes in UTF-8 and a surrogate pair in UTF-16,
        // plus a lone LF and a blank after a value, so that any conversion or tidying of untouched
        // lines changes the bytes.
        const QString before = QStringLiteral("; Réglages — 设置 \U0001F4E1\r\n"
                                              "[Window]\n"
                                              "Title=中文 \U0001F4E1 \r\n"
                                              "[General]\r\n"
                                              "  Language = 13 \r\n"
                                              "Languages=10001100001101000\r\n");
        putContent(path_, utf16File(before, bigEndian));

        Settings settings(path_);
        QCOMPARE(settings.readInteger(General, "Language", 0), 13);
        const QString mask = settings.readString(General, "Languages", "default");
        QCOMPARE(mask, "10001100001101000");
        QCOMPARE(settings.readString("Window", "Title", "default"), QStringLiteral("中文 \U0001F4E1"));

        settings.writeInteger(General, "Language", 2);
        // The mask is written back just as it was read, so its line has to stay as it is. Only the
        // line of "Language" may differ in the end, where the new value also replaces the blank
        // after 13.
        settings.writeString(General, "Languages", mask);
        settings.release();
        QString after = before;
        after.replace(QStringLiteral("Language = 13 \r\n"), QStringLiteral("Language = 2\r\n"));
        QCOMPARE(contentOf(path_), utf16File(after, bigEndian));
        QCOMPARE(settings.readInteger(General, "Language", 0), 2);
    }

    // The limit holds for the bytes on disk: a UTF-16 file that a write would
    // take past it is refused although its text would fit as UTF-8.
    void utf16FileKeptWithinSizeLimit()
    {
        // The numbers put the file 32 bytes under the limit: two bytes for each 'x' make the limit
        // less 40, and ';', the line end and the mark add 8. The section and key that
        // expectWriteFailure() writes are 27 units, so 54 bytes in UTF-16, which is past the
        // limit. As UTF-8 the whole text would take about half of it.
        const QString comment = QStringLiteral(";") + QString(Settings::kMaxFileSize / 2 - 20, u'x') + "\r\n";
        const QByteArray before = utf16File(comment, false);
        QVERIFY(before.size() < Settings::kMaxFileSize);
        putContent(path_, before);
        Settings settings(path_);
        expectWriteFailure(settings, before, true);
    }

    // Found by fuzzing: a name or value that begins with U+FEFF lost it on
    // reading, so such a section was added anew by every write.
    void byteOrderMarkInsideNamesAndValuesIsKept()
    {
        const QString bom(QChar(0xFEFF));
        Settings settings(path_);
        settings.writeString(bom + "A", bom + "k", bom + "1");
        // The second write has to find the section and key that the first one made. If U+FEFF were
        // dropped on reading, the names would not match and a second section would appear.
        settings.writeString(bom + "A", bom + "k", bom + "2");
        // The literals are split after \xBF because a hex escape takes in every hex digit that
        // follows, and both 'A' and '2' are hex digits. 'k' is not, so it can follow directly.
        QCOMPARE(contentOf(path_),
                 QByteArray("[\xEF\xBB\xBF"
                            "A]\r\n\xEF\xBB\xBFk=\xEF\xBB\xBF"
                            "2\r\n"));
        QCOMPARE(settings.readString(bom + "A", bom + "k", "default"), bom + "2");
        // U+FEFF counts as part of a name, so the plain "A" and "k" are another section and key.
        QCOMPARE(settings.readString("A", "k", "default"), "default");
    }

    void unchangedValueLeavesFileAlone()
    {
#ifdef Q_OS_UNIX
        putContent(path_, "[General]\r\nLanguage = 4\r\n");
        struct stat before {};
        QCOMPARE(::stat(QFile::encodeName(path_).constData(), &before), 0);
        Settings settings(path_);
        // The section and key are given in another case and the stored line has blanks around '='.
        // The value still counts as equal, so nothing may be written, not even to tidy the
        // spelling.
        settings.writeInteger("general", "LANGUAGE", 4);
        struct stat after {};
        QCOMPARE(::stat(QFile::encodeName(path_).constData(), &after), 0);
        // A rewrite would have put a new file (a new inode) in place.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(contentOf(path_), QByteArray("[General]\r\nLanguage = 4\r\n"));
#else
        QSKIP("needs file identities");
#endif
    }

    // clang-format off
    void entriesThatCannotBeStored_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // Stored as it is, this value would end its line and start a section of its own. The write
        // is refused as a whole; nothing is escaped or cut.
        QTest::newRow("line break in value") << General << "Language" << "1\r\n[Evil]\r\nx=1";
        QTest::newRow("CR in value") << General << "Language" << "1\r2";
        QTest::newRow("'=' in key") << General << "a=b" << "1";
        // Names are trimmed before they are used, so a key of blanks is an empty key.
        QTest::newRow("empty key") << General << "  " << "1";
        // The line would be "[x]=1", which begins with '[' and contains a ']', so the next read
        // would take it for the header of a section "x".
        QTest::newRow("key that reads as a section") << General << "[x]" << "1";
        // Found by fuzzing: the ']' of the value closed the key's '['.
        QTest::newRow("key and value that read as a section") << General << "[x" << "a]";
        QTest::newRow("empty section") << "" << "Language" << "1";
        QTest::newRow("line break in section") << "Gen\neral" << "Language" << "1";
    }
    // clang-format on

    void entriesThatCannotBeStored()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const QByteArray before = "[General]\r\nLanguage=1\r\n";
        putContent(path_, before);
        Settings settings(path_);
        // A bad entry is the caller's mistake and is reported as std::invalid_argument, apart from
        // the SettingsWriteError for a disk that refuses. The check comes before the file is
        // changed.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, settings.writeString(section, key, value));
        QCOMPARE(contentOf(path_), before);
    }

    void writeToMissingFolderFails()
    {
        const QString folder = dir_.filePath("missing");
        Settings settings(folder + "/Vandrel.ini");
        expectWriteFailure(settings, {}, false);
        // The write must not make the folder on its own to get the file stored.
        QVERIFY(!QFileInfo::exists(folder));
    }

    void writeOverFolderFails()
    {
        QVERIFY(QDir(dir_.path()).mkdir("Vandrel.ini"));
        Settings settings(path_);
        QVERIFY_THROWS_EXCEPTION(SettingsWriteError, settings.writeInteger(General, "Language", 1));
        QVERIFY(QFileInfo(path_).isDir());
        // init() cannot remove a folder, so without this the folder would be in the way of every
        // test that comes after.
        QVERIFY(QDir(dir_.path()).rmdir("Vandrel.ini"));
    }

    void writeInReadOnlyFolderFailsAndKeepsFile()
    {
#ifndef Q_OS_UNIX
        QSKIP("a Windows folder takes new files whatever its read-only flag");
#endif
        if (runsAsRoot())
            QSKIP("the superuser may write into read-only folders");
        const QByteArray before = "[General]\r\nLanguage=1\r\n";
        putContent(path_, before);
        // The file itself stays writable and readable, but no new file can be made beside it. The
        // write must then fail; falling back to writing over the old file in place could lose it
        // half-way.
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::ExeOwner);
        Settings settings(path_);
        expectWriteFailure(settings, before, true);
        // The folder needs its write permission back, or init() could not remove the file for the
        // next test. A check that fails in expectWriteFailure() returns only from there, so by
        // default this line is still reached.
        QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void writeToReadOnlyFileFailsAndKeepsFile()
    {
        if (runsAsRoot())
            QSKIP("the superuser may write read-only files");
        const QByteArray before = "[General]\r\nLanguage=1\r\n";
        putContent(path_, before);
        // On Unix, renaming a new file over this one needs rights on the folder only, and those
        // are there. The write can fail here only if the permission of the file itself is
        // respected.
        QFile::setPermissions(path_, QFile::ReadOwner);
        Settings settings(path_);
        expectWriteFailure(settings, before, true);
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
    }

    void writeCutShortKeepsOldFile_data()
    {
        // In the first row some 4096 bytes can be written before the system refuses the rest. In
        // the second the new file is 38 bytes against a limit of 16, and "111" differs from the
        // stored "101", so the write is not passed over as unchanged.
        QTest::addColumn<int>("sizeLimit");
        QTest::addColumn<int>("valueLength");
        QTest::newRow("fails part-way") << 4096 << 100000;
        // Small enough to sit in a write buffer until the close, where a
        // buffered writer would meet (and miss) the failure.
        QTest::newRow("fails at once, small write") << 16 << 3;
    }

    void writeCutShortKeepsOldFile()
    {
#ifdef Q_OS_UNIX
        QFETCH(int, sizeLimit);
        QFETCH(int, valueLength);
        // A file-size limit makes the system refuse the data, as a full disk does.
        const QByteArray before = "[General]\r\nLanguage=1\r\nLanguages=101\r\n";
        putContent(path_, before);
        Settings settings(path_);
        rlimit saved{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Only the soft limit is lowered. An ordinary process may raise that again up to the hard
        // limit, but could not undo a lower hard limit.
        rlimit limited = saved;
        limited.rlim_cur = rlim_t(sizeLimit);
        // SIGXFSZ would end the test program before the write could return its error.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        // The outcome is kept in a flag and checked after the limit and the handler are back. A
        // check inside the try block could return early and leave both in force for the tests that
        // follow.
        bool threw = false;
        try {
            settings.writeString(General, "Languages", QString(valueLength, u'1'));
        } catch (const SettingsWriteError&) {
            threw = true;
        }
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        QVERIFY(threw);
        QCOMPARE(contentOf(path_), before);
        // No partly written file may stay beside the old one.
        QCOMPARE(QDir(dir_.path()).entryList(QDir::Files), QStringList{"Vandrel.ini"});
#else
        QSKIP("needs a file-size limit");
#endif
    }

    // A settings file that is a FIFO, a device, a folder or too large is
    // neither read (the defaults apply, the user is told why) nor replaced.
    // clang-format off
    void fileThatCannotBeUsedIsLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        // "%1" is filled with the path of the test. Whatever is not a regular file shares one
        // message, while the one for the size also names the limit.
        QTest::addColumn<QString>("message");
        QTest::newRow("FIFO") << "fifo" << "IDS_230 %1";
        QTest::newRow("link to a device") << "device" << "IDS_230 %1";
        QTest::newRow("folder") << "folder" << "IDS_230 %1";
        QTest::newRow("too large") << "large" << "IDS_231 %1 1048576";
    }
    // clang-format on

    void fileThatCannotBeUsedIsLeftAlone()
    {
#ifdef Q_OS_UNIX
        QFETCH(QString, kind);
        QFETCH(QString, message);
        const QByteArray path = QFile::encodeName(path_);
        QString device = QStringLiteral("/dev/null");
        if (kind == "fifo") {
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        } else if (kind == "device") {
            // As root a device node of the test's own, so that a fault could
            // never replace the system's.
            if (runsAsRoot()) {
                device = dir_.filePath("null-device");
                // init() clears only the settings path, so a node from an earlier run of this row
                // may still be here and would make mknod fail.
                QFile::remove(device);
                QCOMPARE(::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
            }
            QVERIFY(QFile::link(device, path_));
        } else if (kind == "folder") {
            QVERIFY(QDir(dir_.path()).mkdir("Vandrel.ini"));
        } else {
            putContent(path_, "[General]\r\nLanguage=3\r\n");
            // The file starts with a good "Language=3" and is one byte past the limit. Getting the
            // default 0 further down therefore shows that not even the readable start of it was
            // used.
            QVERIFY(QFile::resize(path_, Settings::kMaxFileSize + 1));
        }
        struct stat before {};
        // lstat looks at the link itself. With stat the device row would compare the device, and a
        // link replaced by a file might go unseen.
        QCOMPARE(::lstat(path.constData(), &before), 0);

        Settings settings(path_);
        QCOMPARE(settings.readInteger(General, "Language", 0), 0);
        QCOMPARE(settings.readString(General, "Languages", "10001"), QString("10001"));
        // Stands in for the lookup of the program's texts: it answers with the key and its
        // placeholders, so the comparison shows both which message was chosen and what was filled
        // in. Only IDS_231 has a second placeholder, for the limit.
        const auto text = [](const char* key) {
            return QString::fromLatin1(key) + " %1" + (QByteArray(key) == "IDS_231" ? " %2" : "");
        };
        QCOMPARE(settingsReadRefusal(settings.readFile(), path_, text), message.arg(QDir::toNativeSeparators(path_)));
        // Refusing to read is not enough. A write that took the defaults for the file's content
        // would replace something it had never read.
        QVERIFY_THROWS_EXCEPTION(SettingsWriteError, settings.writeInteger(General, "Language", 4));

        struct stat after {};
        QCOMPARE(::lstat(path.constData(), &after), 0);
        QCOMPARE(after.st_mode, before.st_mode);
        // The inode shows a replaced file, and size and time show one written in place, so the two
        // ways of changing it are both covered.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_size, before.st_size);
        QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        if (kind == "device") {
            // The link was compared above; this follows it to see that the device behind it is
            // still a device.
            QCOMPARE(::stat(QFile::encodeName(device).constData(), &after), 0);
            QVERIFY(S_ISCHR(after.st_mode));
        }
        if (kind == "folder")
            QVERIFY(QDir(dir_.path()).rmdir("Vandrel.ini"));
        else
            QVERIFY(QFile::remove(path_));
        // Hidden names are listed too, so a temporary file named after the settings file would be
        // found even with a leading dot.
        QCOMPARE(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).filter("Vandrel"), QStringList());
#else
        QSKIP("needs FIFOs and devices");
#endif
    }

    void readRefusalNamesTheCause()
    {
        const auto text = [](const char* key) { return QString::fromLatin1(key) + " %1 %2"; };
        QCOMPARE(settingsReadRefusal({FileStatus::Ok, {}, "x"}, path_, text), QString());
        // A file that is not there is the normal first start, so the user is told nothing,
        // although the result carries a reason.
        QCOMPARE(settingsReadRefusal({FileStatus::Missing, "No such file", {}}, path_, text), QString());
        const QString shown = QDir::toNativeSeparators(path_);
        // Denied and Failed share one message, and the system's own reason in second place tells
        // them apart.
        QCOMPARE(settingsReadRefusal({FileStatus::Denied, "Permission denied", {}}, path_, text),
                 "IDS_232 " + shown + " Permission denied");
        QCOMPARE(settingsReadRefusal({FileStatus::Failed, "Input/output error", {}}, path_, text),
                 "IDS_232 " + shown + " Input/output error");
    }

    void releaseReportsFileGoneMissing()
    {
        Settings settings(path_);
        settings.writeInteger(General, "Language", 1);
        QVERIFY(QFile::remove(path_));
        // Once something was written, release() has to find the file still there and throws
        // otherwise, so a caller that ends with it has to be ready for the exception.
        QVERIFY_THROWS_EXCEPTION(SettingsWriteError, settings.release());
    }
};

// The tests run under a QCoreApplication, so the settings code gets by without a display here.
QTEST_GUILESS_MAIN(SettingsTest)
#include "test_settings.moc"
