// The translation file: written by vandrel-sibtool, read back into the store,
// and every way in which a file may be unusable.

#include "i18n/builtin_table.h"
#include "i18n/translation_file.h"
#include "i18n/translation_store.h"
#include "i18n/fake_window.h"

#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace vandrel::i18n;
using vandrel::i18n::testing::FakeWindow;

// Builds files in three ways, with the tool, from a TranslationSet through
// formatTranslationFile(), or as raw bytes, and loads them into a store beside a FakeWindow. Tests
// look at the status, the store's texts and the window's change count together, because a load
// that fails must leave both store and window as they were. Two tests keep a second store and
// window without a file as the measure for what should be shown.
class TestTranslationFile : public QObject {
    Q_OBJECT

private:
    // Holds all files of the run and is removed with the test object. The tests share it, so each
    // uses file names of its own.
    QTemporaryDir dir_;

    // Replaces a file of that name and returns its path. A failure aborts the run, as the Qt Test
    // macros return without a value and cannot be used in a function that returns one. The QFile
    // closes on return, so the bytes are written out before the caller loads the path.
    QString write(const QString& name, const QByteArray& content)
    {
        const QString path = dir_.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // Holds the built-in table with its title cell filled, unlike the tool's file, where that cell
    // is empty.
    static QByteArray builtinFile() { return formatTranslationFile({builtinTranslationSet()}); }

    // Gives the tool's exit code, or -1 if it did not start, crashed or took more than 20 seconds.
    // The tests expect 0 for a written file, 1 for an existing one that was kept and 2 for a call
    // without a path.
    static int runTool(const QStringList& args)
    {
        QProcess tool;
        tool.start(QStringLiteral(VANDREL_SIBTOOL), args);
        if (!tool.waitForFinished(20000))
            return -1;
        return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    }

    // What a translator might write by hand: a BOM, bare LF line ends, three
    // languages, and rows the program must not apply.
    static QByteArray translatorsFile()
    {
        // Each row is a key and one cell per language, all closed by \1, so three languages make
        // four delimiters. The TfrmAbout set has just one language, which shows that the count is
        // taken set by set. Empty cells are intended: Channels.Items has a list in Esperanto only,
        // and IDS_86 lacks Esperanto. The last #end has no line end, which must be accepted too.
        return QStringLiteral(
                   "\uFEFFVandrel translation file 1\n"
                   "\n"
                   "#set TfrmAbout\n#languages\1English\1\n"
                   "stCaptions_Unicode\nAboutLabel\1About\1\nstHints_Unicode\nstDisplayLabels_Unicode\n"
                   "stFonts_Unicode\nstMultiLines_Unicode\nstDlgsCaptions_Unicode\nstStrings_Unicode\n"
                   "stOtherStrings_Unicode\nstLocales_Unicode\nstCollections_Unicode\nstCharSets_Unicode\n#end\n"
                   "#set TfrmMain\n"
                   "#languages\1English\1Hungarian\1Esperanto\1\n"
                   "stCaptions_Unicode\n"
                   "TraceLabel\1Trace\1Nyomkövetés\1Spuro\1\n"
                   "TBXLang3\1X\1Y\1Z\1\n"
                   "TraceMemo\1X\1Y\1Z\1\n"
                   "TraceCheckbox\1X\1Y\1Z\1\n"
                   "stHints_Unicode\nstDisplayLabels_Unicode\nstFonts_Unicode\n"
                   "stMultiLines_Unicode\n"
                   "Channels.Items\1\1\1C,D\1\n"
                   "Channels.PickList\1a,b\1a,b\1a,b\1\n"
                   "stDlgsCaptions_Unicode\n"
                   "stStrings_Unicode\n"
                   "IDS_86\1Not a valid port\1Érvénytelen port\1\1\n"
                   "stOtherStrings_Unicode\n"
                   "SpTBXToolbar1.HelpKeyword\1k\1k\1k\1\n"
                   "stLocales_Unicode\nstCollections_Unicode\nstCharSets_Unicode\n"
                   "#end")
            .toUtf8();
    }

private slots:
    // Qt Test runs this first and skips the other tests if it fails, so no test writes to a
    // missing directory.
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // The tool writes the built-in table with the window's caption row
    // empty. Loaded, it shows every English caption of the table at once
    // (not the window's design texts), and the title keeps its version.
    void toolWritesTheBuiltinTableAndTheStoreReadsItBack()
    {
        const QString path = dir_.filePath(QStringLiteral("Vandrel.sib"));
        // The tool refuses to overwrite without --force, so a leftover file would turn the
        // expected 0 into 1.
        QFile::remove(path);
        QCOMPARE(runTool({path}), 0);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        QVERIFY(written.startsWith("Vandrel translation file 1\r\n#set TfrmMain\r\n#languages\1English\1Dutch\1"));
        QVERIFY(written.endsWith("stCharSets_Unicode\r\n#end\r\n"));

        TranslationFileError error;
        const std::optional<QList<TranslationSet>> sets = readTranslationFile(path, &error);
        QVERIFY2(sets, qPrintable(error.detail));
        QCOMPARE(sets->size(), 1);
        QCOMPARE(sets->first().windowClass, QStringLiteral("TfrmMain"));
        QCOMPARE(sets->first().languageNames, TranslationStore().LangNames());
        QString builtinWithoutTitle = builtinTableText();
        // Makes sure that the replacement below hits exactly one row; with no match it would do
        // nothing, and the comparison after it would fail for a less obvious reason.
        QCOMPARE(builtinWithoutTitle.count(QStringLiteral("\nTfrmMain\1Vandrel\1")), 1);
        builtinWithoutTitle.replace(QStringLiteral("\nTfrmMain\1Vandrel\1"), QStringLiteral("\nTfrmMain\1\1"));
        QCOMPARE(formatTable(sets->first().table), builtinWithoutTitle);

        TranslationStore store;
        FakeWindow window;
        const LoadResult result = store.LoadAllFromFile(path, window);
        QCOMPARE(result.status, LoadResult::Status::Loaded);
        QCOMPARE(store.NumOfLanguages(), 17);
        QCOMPARE(formatTable(store.table()), builtinWithoutTitle);
        QCOMPARE(store.ActiveLanguage(), 1);
        QCOMPARE(window.form.text, QStringLiteral("Vandrel v 7.0.7.4"));
        // The design texts differ, "COM Ports" and "Baud rates (19200)" for instance, so these
        // captions can only come from the file's English column.
        QCOMPARE(window.groupCaptions(),
                 QStringList({"Select COM Port", "Baud rate (19200)", "RF Power level", "RF Channel (C)"}));
        QCOMPARE(window.caption("TBXLang3"), QStringLiteral("language 3"));

        // The window without a file, once it has shown the English column
        // too: from there on the two are the same but for the title, which
        // the built-in table's "Vandrel" replaces and the file keeps.
        TranslationStore builtin;
        FakeWindow without;
        builtin.SetActiveLanguage(2, without);
        builtin.SetActiveLanguage(1, without);
        // dump() puts the title on its first line, so section 1 onwards is the rest of the window.
        const auto withoutTitle = [](const FakeWindow& w) { return w.dump().section(u'\n', 1); };
        QCOMPARE(withoutTitle(window), withoutTitle(without));
        // Returns to 1 in the middle of the sequence, since texts left over from another language
        // would show there. Both stores must agree after each step, whatever was shown before.
        for (int language : {8, 1, 5, 11, 1, 13}) {
            store.SetActiveLanguage(language, window);
            builtin.SetActiveLanguage(language, without);
            QCOMPARE(withoutTitle(window), withoutTitle(without));
            QCOMPARE(window.form.text, QStringLiteral("Vandrel v 7.0.7.4"));
            QCOMPARE(store.GetTextOrDefault(QStringLiteral("IDS_97")),
                     builtin.GetTextOrDefault(QStringLiteral("IDS_97")));
        }
    }

    // Every non-empty language-1 cell of a file shows at once: one that
    // repeats the built-in table as well as one a translator changed, the
    // window's title included.
    void languageOneOfAFileShowsAtOnce()
    {
        TranslationSet set = translatorsStartingSet();
        for (TranslationRow& row : set.table.rows(Section::Captions)) {
            if (row.key == QLatin1String("TfrmMain"))
                row.cells[0] = QStringLiteral("Vandrel (club)");
            if (row.key == QLatin1String("TraceLabel"))
                row.cells[0] = QStringLiteral("Log");
        }
        TranslationStore store;
        FakeWindow window;
        store.LoadAllFromFile(write(QStringLiteral("changed.sib"), formatTranslationFile({set})), window);
        QCOMPARE(window.form.text, QStringLiteral("Vandrel (club)"));
        QCOMPARE(window.caption("TraceLabel"), QStringLiteral("Log"));
        QCOMPARE(window.caption("COMPorts"), QStringLiteral("Select COM Port"));
        QCOMPARE(window.caption("SpTBXSubmenuLanguage"), QStringLiteral("Language.."));
    }

    // A file made by hand, or before the program's newer messages existed,
    // lacks them: each message comes in the built-in text of the language,
    // else in English, never as an empty box.
    void messagesTheFileLacksComeFromTheBuiltinTable()
    {
        TranslationSet set = builtinTranslationSet();
        QList<TranslationRow>& strings = set.table.rows(Section::Strings);
        // Matches by prefix, so IDS_205 and IDS_206 go along with any other key that begins with
        // IDS_2; these two are added again below in altered form.
        strings.removeIf([](const TranslationRow& row) { return row.key.startsWith(QLatin1String("IDS_2")); });
        QVERIFY(!strings.isEmpty());
        // A row whose cells were all emptied counts as missing too, and one
        // with a text of the file's own wins over the built-in one.
        strings.append(TranslationRow{QStringLiteral("IDS_205"), QStringList(17, QString())});
        // Has a text in language 1 alone. The file's English comes before a built-in translation,
        // so this text is expected in all 17 languages, even in Hungarian, where the built-in
        // table has its own.
        TranslationRow own{QStringLiteral("IDS_206"), QStringList(17, QString())};
        own.cells[0] = QStringLiteral("No help: %1");
        strings.append(own);

        TranslationStore store;
        FakeWindow window;
        QCOMPARE(store.LoadAllFromFile(write(QStringLiteral("old.sib"), formatTranslationFile({set})), window).status,
                 LoadResult::Status::Loaded);
        TranslationStore builtin;
        FakeWindow without;
        const TranslationTable builtinRows = builtinTable();
        for (int language = 1; language <= 17; ++language) {
            store.SetActiveLanguage(language, window);
            builtin.SetActiveLanguage(language, without);
            for (const TranslationRow& row : builtinRows.rows(Section::Strings)) {
                if (!row.key.startsWith(QLatin1String("IDS_2")))
                    continue;
                const QString text = store.GetTextOrDefault(row.key);
                QVERIFY2(!text.isEmpty(), qPrintable(row.key));
                QCOMPARE(text,
                         row.key == QLatin1String("IDS_206") ? QStringLiteral("No help: %1")
                                                             : builtin.GetTextOrDefault(row.key));
            }
            QCOMPARE(store.GetTextOrDefault(QStringLiteral("IDS_999")), QString());
        }
        // Compares with a literal text, since the loop above would also pass if both stores were
        // wrong in the same way.
        store.SetActiveLanguage(11, window);
        QCOMPARE(store.GetTextOrDefault(QStringLiteral("IDS_205")),
                 QStringLiteral("Соединение с COM%1 потеряно. Проверьте кабель и снова выберите порт."));
    }

    void toolKeepsAnExistingFile()
    {
        const QString path = write(QStringLiteral("mine.sib"), "a translator's work");
        // Without --force the tool gives 1 and leaves the bytes alone, although they are no
        // translation file.
        QCOMPARE(runTool({path}), 1);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("a translator's work"));
        file.close();
        QCOMPARE(runTool({QStringLiteral("--force"), path}), 0);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), formatTranslationFile({translatorsStartingSet()}));
        QCOMPARE(runTool({}), 2);
    }

    void translatorsFileReplacesTheTable()
    {
        // Captions the file may not touch.
        TranslationStore store;
        FakeWindow window;
        // Gives the window values for two properties that the file also names, so that applying
        // those rows would be visible as a changed value.
        window["Channels"].lists[QStringLiteral("PickList")] = {QStringLiteral("z")};
        window["SpTBXToolbar1"].strings[QStringLiteral("HelpKeyword")] = QStringLiteral("old");
        const LoadResult result = store.LoadAllFromFile(write(QStringLiteral("t.sib"), translatorsFile()), window);
        QCOMPARE(result.status, LoadResult::Status::Loaded);
        QCOMPARE(store.NumOfLanguages(), 3);
        QCOMPARE(store.LangNames(), QStringList({"English", "Hungarian", "Esperanto"}));
        QCOMPARE(window.caption("TraceLabel"), QStringLiteral("Trace"));

        store.SetActiveLanguage(2, window);
        QCOMPARE(window.caption("TraceLabel"), QStringLiteral("Nyomkövetés"));
        QCOMPARE(store.GetTextOrDefault(QStringLiteral("IDS_86")), QStringLiteral("Érvénytelen port"));
        // A message the file lacks comes from the built-in table, in the
        // language the column is named for (Hungarian, not the program's
        // second language), else in English.
        QCOMPARE(store.GetTextOrDefault(QStringLiteral("IDS_3")),
                 QStringLiteral("Unable to locate Common Application Data folder."));
        // Column 2 of this file is found by its name as Hungarian in the built-in table, where it
        // is language 16. Going by number would give the Dutch text.
        QVERIFY(store.GetTextOrDefault(QStringLiteral("IDS_206")).startsWith(QStringLiteral("A(z) %1 súgóprogram")));
        // The file has no row for this caption, and the built-in table fills in messages only, so
        // the design text stays.
        QCOMPARE(window.caption("COMPorts"), QStringLiteral("COM Ports"));

        store.SetActiveLanguage(3, window);
        // The Esperanto cell is empty, so the file's own English is used. IDS_206 is missing from
        // the file and Esperanto from the built-in table, which leaves the built-in English.
        QCOMPARE(store.GetTextOrDefault(QStringLiteral("IDS_86")), QStringLiteral("Not a valid port"));
        QCOMPARE(store.GetTextOrDefault(QStringLiteral("IDS_206")),
                 QStringLiteral("The help program %1 was not found."));
        QCOMPARE(window.items("Channels"), QStringList({"C", "D"}));
        QCOMPARE(window["Channels"].lists.value(QStringLiteral("PickList")), QStringList{"z"});
        QCOMPARE(window["SpTBXToolbar1"].strings.value(QStringLiteral("HelpKeyword")), QStringLiteral("old"));
        QCOMPARE(window.caption("TBXLang3"), QStringLiteral("language 3"));
        QCOMPARE(window.caption("TraceMemo"), QString());
        QCOMPARE(window.caption("TraceCheckbox"), QString());

        store.SetActiveLanguage(4, window); // beyond the file's languages
        QCOMPARE(store.ActiveLanguage(), 3);
    }

    void setWithoutItemListsKeepsTheRadioGroups()
    {
        TranslationSet set = builtinTranslationSet();
        set.table.rows(Section::MultiLines).clear();
        for (TranslationRow& row : set.table.rows(Section::Captions)) {
            if (row.key == QLatin1String("COMPorts"))
                row.cells[0] = QStringLiteral("Ports");
        }
        TranslationStore store;
        FakeWindow window;
        const QStringList baud = window.items("BaudRates");
        const QStringList channels = window.items("Channels");
        const LoadResult result = store.LoadAllFromFile(
            write(QStringLiteral("noitems.sib"), formatTranslationFile({set})), window);
        QCOMPARE(result.status, LoadResult::Status::Loaded);
        QCOMPARE(window.caption("COMPorts"), QStringLiteral("Ports"));
        // Visits the other languages and returns to 1, because a list lost on the way would not
        // come back: the file has none to restore it from.
        for (int n = 2; n <= 17; ++n)
            store.SetActiveLanguage(n, window);
        store.SetActiveLanguage(1, window);
        QCOMPARE(window.items("BaudRates"), baud);
        QCOMPARE(window.items("Channels"), channels);
    }

    void fileWithoutMainWindowSetChangesNothing()
    {
        TranslationSet set = builtinTranslationSet();
        // The set stays valid under another class name, so the file parses and the load finds
        // nothing for TfrmMain. The changed messages would show if the set were used all the same.
        set.windowClass = QStringLiteral("TfrmOther");
        for (TranslationRow& row : set.table.rows(Section::Strings))
            row.cells[0] = QStringLiteral("changed");
        TranslationStore store;
        FakeWindow window;
        const QString before = window.dump();
        const LoadResult result = store.LoadAllFromFile(
            write(QStringLiteral("other.sib"), formatTranslationFile({set})), window);
        QCOMPARE(result.status, LoadResult::Status::NoSetForWindow);
        QVERIFY(!result.failed());
        // The count also catches a setter called with the value already shown, which the two dumps
        // could not reveal.
        QCOMPARE(window.changes, 0);
        QCOMPARE(window.dump(), before);
        QCOMPARE(store.GetTextOrDefault(QStringLiteral("IDS_86")), QStringLiteral("Not a valid port"));
    }

    void unusableFileLeavesTheBuiltinTable_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("line"); // where the fault is, counted from 1
        const QByteArray good = builtinFile();
        const qsizetype languagesEnd = good.indexOf("\r\n", good.indexOf("#languages")) + 2;
        QByteArray notUtf8 = good;
        // The bytes 0xFF and 0xFE occur nowhere in valid UTF-8, so the inserted pair is both the
        // fault and the marker for its line.
        notUtf8.insert(good.size() / 2, "\xff\xfe");
        const auto lineOf = [](const QByteArray& content, const char* marker) {
            return int(content.left(content.indexOf(marker)).count('\n')) + 1;
        };
        // For text that ends with a line end, the count is the number of its last line, and one
        // more is the line of whatever is appended.
        const auto lastLine = [](const QByteArray& content) { return int(content.count('\n')); };
        const auto row = [](const char* name, const QByteArray& content, const char* reason, int line) {
            QTest::newRow(name) << content << QString::fromUtf8(reason) << line;
        };

        row("empty", QByteArray(), "does not begin with", 1);
        row("other signature", QByteArray(good).replace("file 1", "file 2"), "does not begin with", 1);
        row("no signature", good.mid(good.indexOf("#set")), "does not begin with", 1);
        // The length is given because the literal holds a zero byte, at which the text would
        // otherwise end: 33 characters and three more bytes make 36.
        row("binary", QByteArray("SIB file: binary translation data\0\x01\x02", 36), "does not begin with", 1);
        row("not UTF-8", notUtf8, "not UTF-8", lineOf(notUtf8, "\xff\xfe"));
        // Six bytes of key and one delimiter leave 13 of the 20 for the text, so the cut falls
        // inside "Not a valid port" and one delimiter remains.
        const QByteArray cutInRow = good.left(good.indexOf("IDS_86") + 20);
        row("cut inside a row", cutInRow, "delimiters", lineOf(cutInRow, "IDS_86"));
        const QByteArray cutBetween = good.left(good.indexOf("stOtherStrings_Unicode"));
        row("cut between sections", cutBetween, "cut off", lastLine(cutBetween));
        row("cut before #end", good.chopped(6), "cut off", lastLine(good.chopped(6)));
        // Runs the key into the first cell. 17 languages need 18 delimiters, one behind the key
        // and one behind each cell, and this row has 17 left.
        const QByteArray short86 = QByteArray(good).replace("IDS_86\1", "IDS_86");
        row("row short of a delimiter", short86, "17 delimiters instead of 18", lineOf(short86, "IDS_86"));
        // Swaps two headings by way of a placeholder, without which both would end up with the
        // same name. The reader meets stFonts_Unicode where it expects stHints_Unicode, so the
        // fault lies in that line.
        const QByteArray outOfOrder = QByteArray(good)
                                          .replace("stHints_Unicode", "@@")
                                          .replace("stFonts_Unicode", "stHints_Unicode")
                                          .replace("@@", "stFonts_Unicode");
        row("sections out of order", outOfOrder, "stHints_Unicode is missing before stFonts_Unicode",
            lineOf(outOfOrder, "stFonts_Unicode"));
        row("no language names", good.left(good.indexOf("#languages")) + good.mid(languagesEnd), "#languages", 3);
        // Found by fuzzing: the key's delimiter alone once left a names text
        // of length -1.
        row("language line of the delimiter only",
            good.left(good.indexOf("#languages")) + "#languages\1\r\n" + good.mid(languagesEnd), "#languages", 3);
        // With 16 names a row needs 17 delimiters, but the rows still have 18. The row of the
        // window's title is the one reported; the \1 in the marker keeps it from matching the #set
        // line, which also holds TfrmMain.
        const QByteArray fewerNames = QByteArray(good).replace("Ukrainian\1", "");
        row("fewer language names than cells", fewerNames, "delimiters", lineOf(fewerNames, "TfrmMain\1"));
        row("main window set twice", good + good.mid(good.indexOf("#set")), "twice", lastLine(good) + 1);
        row("text after a set", good + "hello\r\n", "#set", lastLine(good) + 1);
        row("set without a class", QByteArray(good).replace("#set TfrmMain", "#set "), "#set", 2);
        // A message of 300 kB froze the window for seconds when its box
        // opened; a cell one character over the limit is refused as well.
        const auto withMessage = [&](const QByteArray& text) {
            return QByteArray(good).replace("IDS_86\1Not a valid port\1", "IDS_86\1" + text + "\1");
        };
        const QByteArray huge = withMessage(QByteArray("word ").repeated(60 * 1024));
        row("message of 300 kB", huge, "longer than 1000 characters", lineOf(huge, "IDS_86\1"));
        // 1001 characters, which are 2002 bytes in UTF-8. The expected reason names language 1,
        // because the error has to tell the column as well as the line.
        const QByteArray overLimit = withMessage(QString(kMaxCellLength + 1, QChar(u'é')).toUtf8());
        row("message one character too long", overLimit, "language 1 is longer", lineOf(overLimit, "IDS_86\1"));
    }

    // The limit counts characters, not bytes: a message of that many
    // two-byte characters is read.
    void longestCellIsRead()
    {
        const QString longest(kMaxCellLength, QChar(u'é'));
        const QByteArray content =
            QByteArray(builtinFile()).replace("IDS_86\1Not a valid port\1", "IDS_86\1" + longest.toUtf8() + "\1");
        TranslationStore store;
        FakeWindow window;
        QCOMPARE(store.LoadAllFromFile(write(QStringLiteral("longest.sib"), content), window).status,
                 LoadResult::Status::Loaded);
        QCOMPARE(store.GetTextOrDefault(QStringLiteral("IDS_86")), longest);
    }

    void unusableFileLeavesTheBuiltinTable()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QFETCH(int, line);
        const QString path = write(QStringLiteral("bad.sib"), content);
        TranslationStore store;
        FakeWindow window;
        // A language other than the first, so that a failed load which reset the store to English
        // would be noticed.
        store.SetActiveLanguage(5, window);
        const QString before = window.dump();
        const int changes = window.changes;

        const LoadResult result = store.LoadAllFromFile(path, window);
        QCOMPARE(result.status, LoadResult::Status::Failed);
        QCOMPARE(result.error.reason, TranslationFileError::Reason::Damaged);
        QVERIFY2(result.error.detail.contains(reason), qPrintable(result.error.detail));
        QCOMPARE(result.error.line, line);
        QCOMPARE(window.changes, changes);
        QCOMPARE(window.dump(), before);
        QCOMPARE(store.NumOfLanguages(), 17);
        QCOMPARE(store.ActiveLanguage(), 5);
        QCOMPARE(store.GetTextOrDefault(QStringLiteral("IDS_86")), QStringLiteral("No es un puerto válido"));
    }

    void unreadablePaths()
    {
        using Reason = TranslationFileError::Reason;
        TranslationStore store;
        FakeWindow window;
        const QString missing = dir_.filePath(QStringLiteral("missing.sib"));
        QCOMPARE(store.LoadAllFromFile(missing, window).error.reason, Reason::Missing);
        const QString folder = dir_.filePath(QStringLiteral("folder.sib"));
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(store.LoadAllFromFile(folder, window).error.reason, Reason::NotRegular);
#ifdef Q_OS_UNIX
        // Neither a FIFO (whose open would wait for a writer for ever) nor a
        // device is opened.
        const QString fifo = dir_.filePath(QStringLiteral("fifo.sib"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QCOMPARE(store.LoadAllFromFile(fifo, window).error.reason, Reason::NotRegular);
        const QString device = dir_.filePath(QStringLiteral("device.sib"));
        // The path itself is a link, so the check has to look at its target to see a device.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), device));
        QCOMPARE(store.LoadAllFromFile(device, window).error.reason, Reason::NotRegular);
        if (::geteuid() != 0) { // root reads it all the same
            const QString locked = write(QStringLiteral("locked.sib"), builtinFile());
            QVERIFY(QFile::setPermissions(locked, QFileDevice::WriteOwner));
            QCOMPARE(store.LoadAllFromFile(locked, window).error.reason, Reason::Denied);
        }
#endif

        const QString large = write(QStringLiteral("large.sib"), builtinFile());
        // One byte over the limit. The content begins as a valid file, and its size alone is to
        // give the reason.
        QVERIFY(QFile::resize(large, kMaxTranslationFileSize + 1));
        const LoadResult result = store.LoadAllFromFile(large, window);
        QCOMPARE(result.status, LoadResult::Status::Failed);
        QCOMPARE(result.error.reason, Reason::TooLarge);
        QCOMPARE(window.changes, 0);
    }

    // The message names the file once and says why in the user's language,
    // without a word of the English text (the system's own words for a read
    // error apart, which are not the program's).
    void unusableFileIsToldOnceInTheUsersLanguage_data()
    {
        using Reason = TranslationFileError::Reason;
        QTest::addColumn<int>("reason");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("englishReason");
        QTest::newRow("not a regular file") << int(Reason::NotRegular) << 0 << "(not a regular file)";
        QTest::newRow("too large") << int(Reason::TooLarge) << 0 << "(larger than 4194304 bytes)";
        QTest::newRow("denied") << int(Reason::Denied) << 0 << "(permission denied)";
        QTest::newRow("damaged") << int(Reason::Damaged) << 27 << "(error in line 27)";
    }

    void unusableFileIsToldOnceInTheUsersLanguage()
    {
        QFETCH(int, reason);
        QFETCH(int, line);
        QFETCH(QString, englishReason);
        TranslationFileError error;
        error.reason = TranslationFileError::Reason(reason);
        error.line = line;
        // The parser's own words are for the log of a test or tool, not for this message, hence
        // the check below that the message lacks them.
        error.detail = QStringLiteral("the parser's English words");
        // A path holding what QString::arg would fill in stays as it is.
        const QString path = dir_.filePath(QStringLiteral("%2 club/Vandrel.sib"));
        const QString shown = QDir::toNativeSeparators(path);

        TranslationStore store;
        FakeWindow window;
        const auto messageIn = [&](int language) {
            store.SetActiveLanguage(language, window);
            return unusableTranslationFileMessage(
                error, path, [&](const char* key) { return store.GetTextOrDefault(QLatin1String(key)); });
        };
        const QString english = messageIn(1);
        QCOMPARE(english.count(shown), 1);
        QVERIFY2(english.contains(englishReason), qPrintable(english));
        QVERIFY2(!english.contains(error.detail), qPrintable(english));

        // Words of the English message that no translation may keep; "file",
        // "error" and "bytes" are words of Italian, Spanish, Catalan or Dutch too.
        QStringList englishWords = QString(english).remove(shown).split(
            QRegularExpression(QStringLiteral("[^A-Za-z]+")), Qt::SkipEmptyParts);
        englishWords.removeIf([](const QString& word) {
            return word.size() < 3 || QStringList{"file", "error", "bytes"}.contains(word, Qt::CaseInsensitive);
        });
        // Guards against an empty list, with which the loops below would prove nothing.
        QVERIFY(englishWords.size() >= 8);
        for (int language = 2; language <= 17; ++language) {
            const QString message = messageIn(language);
            QCOMPARE(message.count(shown), 1);
            const QString rest = QString(message).remove(shown);
            for (const QString& word : englishWords) {
                // Matches whole words only. With Unicode properties \b takes accented letters for
                // letters; without them, "not" would be found in a word such as "notícia", because
                // í would count as a word end.
                const QRegularExpression whole(QStringLiteral("\\b%1\\b").arg(word),
                                               QRegularExpression::CaseInsensitiveOption |
                                                   QRegularExpression::UseUnicodePropertiesOption);
                QVERIFY2(!rest.contains(whole),
                         qPrintable(QStringLiteral("%1 in language %2: %3").arg(word).arg(language).arg(message)));
            }
        }
    }

    // A name taken from the file reaches the message cut, so that the box
    // that shows it stays narrower than the screen.
    // clang-format off
    void longNamesAreCutInMessages_data()
    {
        QTest::addColumn<QByteArray>("content");
        const QByteArray head = QByteArray(kTranslationFileSignature) + "\r\n";
        const QByteArray longest(255, 'W');
        // Begins with the line end that closes the #set line and holds one language and no rows,
        // so a name put in front of it makes a complete set.
        const QByteArray set = "\r\n#languages\1English\1\r\n" + formatTable({}).toUtf8() + "#end\r\n";
        QTest::newRow("name of 3 MiB") << head + "#set " + QByteArray(3 * 1024 * 1024, 'W') + set;
        QTest::newRow("longest name, set cut off") << head + "#set " + longest;
        // The second name differs in case only and must still count as a repeat, as both sets are
        // complete in themselves. The error may quote either spelling, hence the search without
        // regard to case.
        QTest::newRow("longest name, set repeated") << head + "#set " + longest + set + "#set " + longest.toLower() + set;
    }
    // clang-format on

    void longNamesAreCutInMessages()
    {
        QFETCH(QByteArray, content);
        QString error;
        QVERIFY(!parseTranslationFile(content, &error));
        QVERIFY2(error.size() < 200, qPrintable(error.left(200)));
        QVERIFY2(error.contains(QStringLiteral("WWW..."), Qt::CaseInsensitive), qPrintable(error));
    }

    // Damage of any kind is reported, never a crash or a half-read table.
    void mutatedFilesAreEitherReadOrReported()
    {
        const QByteArray good = builtinFile();
        // A fixed seed gives the same 300 files in each run, so a failure can be repeated.
        QRandomGenerator random(20240607);
        for (int i = 0; i < 300; ++i) {
            QByteArray content = good;
            const int edits = 1 + random.bounded(4);
            // An earlier edit may have emptied the text, and then there is no position left to
            // draw.
            for (int e = 0; e < edits && !content.isEmpty(); ++e) {
                const int at = random.bounded(int(content.size()));
                // Overwrites one byte, removes up to 39 or cuts off the rest. remove() stops at
                // the end of the text by itself.
                switch (random.bounded(3)) {
                case 0: content[at] = char(random.bounded(256)); break;
                case 1: content.remove(at, random.bounded(40)); break;
                default: content.truncate(at); break;
                }
            }
            QString error;
            const std::optional<QList<TranslationSet>> sets = parseTranslationFile(content, &error);
            // Both results are allowed, as an edit inside a caption may leave a valid file. A
            // refusal has to come with a reason.
            if (!sets) {
                QVERIFY(!error.isEmpty());
                continue;
            }
            for (const TranslationSet& set : *sets) {
                // What was read must have one cell for each language in all rows; a short row
                // would be a half-read table.
                for (const QList<TranslationRow>& rows : set.table.sections) {
                    for (const TranslationRow& row : rows)
                        QCOMPARE(row.cells.size(), set.languageNames.size());
                }
            }
        }
    }
};

// Provides a QCoreApplication but no connection to a display; the window is a fake and the tool
// runs as a process.
QTEST_GUILESS_MAIN(TestTranslationFile)
#include "test_translation_file.moc"
