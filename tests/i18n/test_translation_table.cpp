// The built-in table's layout and contents, the table reader's rules, and the
// comma text of item lists.

#include "i18n/builtin_table.h"
#include "i18n/comma_text.h"
#include "i18n/translation_table.h"

#include <QRegularExpression>
#include <QtTest>

#include <utility>

using namespace vandrel::i18n;

// Checks the built-in translation table at two levels, first as raw text and then through the
// reader, and also tests the reader and the comma text of item lists on small inputs. In the raw
// text a section is a header line followed by its rows, and a row is a key and one cell per
// language, each ended by the character U+0001. The raw layout test does not use the reader; the
// content tests work on the table from builtinTable(). Reader tests use two languages to keep
// their texts short, while the built-in table has 17.
class TestTranslationTable : public QObject {
    Q_OBJECT

private:
    // The "%1" to "%99" that QString::arg fills in, sorted.
    static QStringList placeholders(const QString& text)
    {
        QStringList found;
        // A marker is a percent sign and one or two digits, so names such as %ProgramData% do not
        // count. Markers that occur twice are listed twice, so a translation that drops one of two
        // equal markers is noticed.
        static const QRegularExpression marker(QStringLiteral("%[0-9]{1,2}"));
        for (QRegularExpressionMatchIterator it = marker.globalMatch(text); it.hasNext();)
            found.append(it.next().captured());
        // Sorting lets a translation use the markers in another order: "%2 ... %1" gives the same
        // list as "%1 ... %2". The order is that of text, with %10 before %2, which does no harm
        // because both sides are sorted alike.
        found.sort();
        return found;
    }

    static QStringList rawLines()
    {
        // Splitting a text that ends in CR LF leaves an empty last element: "a", "b" and "" for
        // two lines. Without the removal below, that element would be taken for a header.
        QStringList lines = builtinTableText().split(QStringLiteral("\r\n"));
        lines.removeLast(); // after the last CR LF
        return lines;
    }

private slots:
    // Checked on the raw text, without the reader, so that a reader that
    // forgives a fault cannot hide it.
    void builtinLayout()
    {
        const QString text = builtinTableText();
        QVERIFY(text.endsWith(QStringLiteral("\r\n")));
        // Equal counts mean that each line feed belongs to a CR LF pair, and the next line says
        // the same of carriage returns. For example, "a\nb\r\n" has two line feeds but one pair
        // and fails.
        QCOMPARE(text.count(u'\n'), text.count(QStringLiteral("\r\n")));
        QCOMPARE(text.count(u'\r'), text.count(QStringLiteral("\r\n")));

        // The order counts as well as the names, and a section without rows still needs its
        // header. The row counts below are matched to these names by position.
        const QStringList expectedSections = {
            "stCaptions_Unicode",   "stHints_Unicode",        "stDisplayLabels_Unicode", "stFonts_Unicode",
            "stMultiLines_Unicode", "stDlgsCaptions_Unicode", "stStrings_Unicode",       "stOtherStrings_Unicode",
            "stLocales_Unicode",    "stCollections_Unicode",  "stCharSets_Unicode"};
        // The strings section holds the 15 original messages and the 71 that
        // this program added (IDS_201 to IDS_220, IDS_230 to IDS_236,
        // IDS_240 to IDS_246, IDS_250 to IDS_261, IDS_280 to IDS_298 and
        // IDS_300 to IDS_305).
        const QList<int> expectedRows = {17, 0, 0, 0, 3, 15, 109, 1, 0, 0, 0};

        // The two lists grow together: a header appends to both, and a row adds one to the last
        // count, so rows.last() belongs to headers.last().
        QStringList headers;
        QList<int> rows;
        for (const QString& line : rawLines()) {
            // A line without the delimiter is taken as a header whatever it says. A stray or blank
            // line therefore ends up in this list and fails the comparison after the loop.
            if (!line.contains(QChar(1))) {
                headers.append(line);
                rows.append(0);
                continue;
            }
            // A row before the first header fails here, and the return made by the macro also
            // keeps rows.last() from being called on an empty list.
            QVERIFY2(!headers.isEmpty(), qPrintable(line));
            // The key and the 17 cells are each followed by a delimiter, which makes 18, the last
            // at the very end of the line. Empty cells keep their delimiter, so the count is the
            // same for rows with few translations.
            QVERIFY2(line.count(QChar(1)) == 18 && line.endsWith(QChar(1)), qPrintable(line));
            ++rows.last();
        }
        QCOMPARE(headers, expectedSections);
        QCOMPARE(rows, expectedRows);
    }

    void builtinReadsBackUnchanged()
    {
        QString error;
        // The reader needs to be told how many cells a row must have. Writing the parsed table out
        // again must give exactly the text that went in, including spaces, empty cells and empty
        // sections.
        const std::optional<TranslationTable> table = parseTableText(builtinTableText(), 17, &error);
        QVERIFY2(table, qPrintable(error));
        QCOMPARE(formatTable(*table), builtinTableText());
        // The program's own table views the text instead of copying it; every
        // key and cell of every language must come out the same.
        QCOMPARE(formatTable(builtinTable()), formatTable(*table));
    }

    void builtinKeys()
    {
        const TranslationTable table = builtinTable();
        // Collects keys in table order, so the comparisons below fail on a moved row as well as on
        // a missing or added one.
        auto keys = [&](Section s) {
            QStringList k;
            for (const TranslationRow& row : table.rows(s))
                k.append(row.key);
            return k;
        };
        QCOMPARE(
            keys(Section::Captions),
            QStringList({"TfrmMain", "ClearButton", "TraceLabel", "COMPorts", "BaudRates", "PowerLevels", "Channels",
                         "SpTBXToolbar1", "SpTBXExit", "SpTBXSave", "SpTBXRead", "SpTBXSubmenuDefaults",
                         "SpTBXSubmenuLanguage", "SpTBXHelp", "SpTBXKelvara", "SpTBXFactory", "TBXLangX"}));
        QCOMPARE(keys(Section::Strings),
                 QStringList({"IDS_3",   "IDS_4",   "IDS_7",   "IDS_8",   "IDS_62",  "IDS_63",  "IDS_64",  "IDS_65",
                              "IDS_66",  "IDS_67",  "IDS_74",  "IDS_75",  "IDS_86",  "IDS_93",  "IDS_97",  "IDS_201",
                              "IDS_202", "IDS_203", "IDS_204", "IDS_205", "IDS_206", "IDS_207", "IDS_208", "IDS_209",
                              "IDS_210", "IDS_211", "IDS_212", "IDS_213", "IDS_214", "IDS_215", "IDS_216", "IDS_217",
                              "IDS_218", "IDS_219", "IDS_220", "IDS_230", "IDS_231", "IDS_232", "IDS_233", "IDS_234",
                              "IDS_235", "IDS_236", "IDS_240", "IDS_241", "IDS_242", "IDS_243", "IDS_244", "IDS_245",
                              "IDS_246", "IDS_250", "IDS_251", "IDS_252", "IDS_253", "IDS_254", "IDS_255", "IDS_256",
                              "IDS_257", "IDS_258", "IDS_259", "IDS_260", "IDS_261", "IDS_280", "IDS_281", "IDS_282",
                              "IDS_283", "IDS_284", "IDS_285", "IDS_286", "IDS_287", "IDS_288", "IDS_289", "IDS_290",
                              "IDS_291", "IDS_292", "IDS_293", "IDS_294", "IDS_295", "IDS_296", "IDS_297", "IDS_298",
                              "IDS_300", "IDS_301", "IDS_302", "IDS_303", "IDS_304", "IDS_305", "IDS_306", "IDS_307",
                              "IDS_308", "IDS_309", "IDS_310", "IDS_311", "IDS_312", "IDS_313", "IDS_314", "IDS_315",
                              "IDS_316", "IDS_317", "IDS_318", "IDS_319", "IDS_320", "IDS_321", "IDS_322", "IDS_323",
                              "IDS_324", "IDS_325", "IDS_326", "IDS_327", "IDS_328"}));
        // Keys in this section and in the other strings name a component and one of its
        // properties, joined by a dot; captions need only the component.
        QCOMPARE(keys(Section::MultiLines), QStringList({"BaudRates.Items", "PowerLevels.Items", "Channels.Items"}));
        QCOMPARE(keys(Section::OtherStrings), QStringList({"SpTBXToolbar1.ChevronHint"}));
    }

    // clang-format off
    void builtinCells_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("text");

        // The section travels as an int because the data column is declared as int, and
        // builtinCells casts it back. The language is the number from 1 to 17, not an index into
        // the cells.
        auto row = [](const char* name, Section s, const char* key, int language, const QString& text) {
            QTest::newRow(name) << int(s) << QString::fromLatin1(key) << language << text;
        };
        row("window caption English", Section::Captions, "TfrmMain", 1, "Vandrel");
        row("window caption Dutch empty", Section::Captions, "TfrmMain", 2, "");
        row("French exit with access key", Section::Captions, "SpTBXExit", 3, "&Quitter");
        row("Danish exit", Section::Captions, "SpTBXExit", 9, "A&fslut");
        row("Turkish trace", Section::Captions, "TraceLabel", 8, QStringLiteral("İz Sür"));
        row("Chinese save", Section::Captions, "SpTBXSave", 13, QStringLiteral("保存(S)"));
        row("Norwegian your language", Section::Captions, "TBXLangX", 14, QStringLiteral("Ditt språk:"));
        row("Hungarian help", Section::Captions, "SpTBXHelp", 16, QStringLiteral("Segítség"));
        row("Polish Kelvara empty", Section::Captions, "SpTBXKelvara", 12, "");
        row("Russian language ellipsis", Section::Captions, "SpTBXSubmenuLanguage", 11, QStringLiteral("Язык..."));
        row("baud items Swedish", Section::MultiLines, "BaudRates.Items", 10, "9600,19200");
        row("baud items Russian empty", Section::MultiLines, "BaudRates.Items", 11, "");
        // The cell holds comma text, so items with a space are quoted. The baud rates and channels
        // have no spaces and stand unquoted.
        row("power items", Section::MultiLines, "PowerLevels.Items", 1,
            "\"10 dBm\",\"12 dBm\",\"14 dBm\",\"16 dBm\",\"18 dBm\"");
        row("power items Dutch empty", Section::MultiLines, "PowerLevels.Items", 2, "");
        row("channel items", Section::MultiLines, "Channels.Items", 1, "C,D,E,F,10,11,12,13,14,15,16,17");
        row("chevron hint", Section::OtherStrings, "SpTBXToolbar1.ChevronHint", 1, "More Buttons|");
        row("chevron hint Dutch empty", Section::OtherStrings, "SpTBXToolbar1.ChevronHint", 2, "");
        row("dialog No To All", Section::DlgsCaptions, "No To All", 1, "N&o to All");
        row("dialog Yes To All Ukrainian", Section::DlgsCaptions, "Yes To All", 17, "Yes to &All");
        // Two spaces, spaces at the end and spaces before a comma are part of the stored text.
        // These rows fail if the table or its reader tidies them up.
        row("Polish double space", Section::Strings, "IDS_3", 12,
            "Nie znaleziono katalogu (%ALLUSERSPROFILE%\\Application Data)  lub (%ProgramData%).");
        row("Danish backslash", Section::Strings, "IDS_3", 9, QStringLiteral("Kan ikke finde folderen Programmer\\Fælles Filer"));
        row("Dutch space before comma", Section::Strings, "IDS_8", 2, "te vertalen in uw eigen taal , stuur mij dan een email.");
        row("Turkish trailing space", Section::Strings, "IDS_97", 8, QStringLiteral("COM açılamadı "));
        row("Chinese full-width comma", Section::Strings, "IDS_8", 13, QStringLiteral("成为自己的语言\uFF0C请发送电子邮件"));
        row("Catalan IDS_8", Section::Strings, "IDS_8", 15,
            "En El Teu Idioma, Si Us Plau Envia'm Un Missatge De Correu Electrònic");
        row("Hungarian IDS_4 empty", Section::Strings, "IDS_4", 16, "");
        row("Spanish IDS_62 three dots", Section::Strings, "IDS_62", 5, QStringLiteral("Leer parámetros ..."));
        row("German quotes around a button name", Section::Strings, "IDS_204", 4,
            QStringLiteral("Das Modem hat den Befehl %1 abgelehnt. Es wurde nichts weiter gesendet und nichts gespeichert; "
                           "die Änderungen sind noch offen, \u201ESave\u201C kann also erneut versucht werden."));
        row("Chinese full-width colon", Section::Strings, "IDS_214", 13, QStringLiteral("无法打开 %1\uFF1A%2"));
    }
    // clang-format on

    void builtinCells()
    {
        QFETCH(int, section);
        QFETCH(QString, key);
        QFETCH(int, language);
        QFETCH(QString, text);
        const TranslationTable table = builtinTable();
        // The key must match in case too, which pins the spelling in the table. The pointer is
        // used after the call, so the table is held in a local variable for as long as the row is
        // read.
        const TranslationRow* row = table.findRow(Section(section), key, Qt::CaseSensitive);
        QVERIFY(row);
        // Even a row with empty cells must have all 17, otherwise a later language would take its
        // text from the wrong place.
        QCOMPARE(row->cells.size(), 17);
        QCOMPARE(row->cell(language), text);
    }

    // The program's own messages (IDS_201 and up, whichever numbers exist)
    // must reach every user in their language: a message added without its
    // translations, or a translation that lost or gained a placeholder, fails
    // here.
    void ownMessagesAreTranslatedInEveryLanguage()
    {
        constexpr int firstOwnMessage = 201;
        static const QRegularExpression messageKey(QStringLiteral("^IDS_([0-9]+)$"));
        const TranslationTable table = builtinTable();
        int checked = 0;
        for (const TranslationRow& row : table.rows(Section::Strings)) {
            const QRegularExpressionMatch match = messageKey.match(row.key);
            // A key of another form fails the test instead of being skipped, so no message can
            // avoid the checks through its spelling.
            QVERIFY2(match.hasMatch(), qPrintable(row.key + QStringLiteral(" is not a message key")));
            // The limit itself is included: IDS_97 is skipped and IDS_201 is checked.
            if (match.captured(1).toInt() < firstOwnMessage)
                continue;
            ++checked;
            // The English cell sets the placeholders that all the others must have. Changing them
            // in English alone makes every other language fail until its text follows.
            const QStringList english = placeholders(row.cell(1));
            for (int language = 1; language <= 17; ++language) {
                const QString where = QStringLiteral("%1, language %2").arg(row.key).arg(language);
                const QString text = row.cell(language);
                // A cell of nothing but spaces counts as empty. Spaces around real text are
                // allowed.
                QVERIFY2(!text.trimmed().isEmpty(), qPrintable(where + QStringLiteral(" is empty")));
                QVERIFY2(placeholders(text) == english,
                         qPrintable(QStringLiteral("%1 has %2 instead of %3")
                                        .arg(where, placeholders(text).join(u' '), english.join(u' '))));
            }
        }
        // Guards against a key spelling that would make the loop skip them all.
        QVERIFY(checked >= 32);
    }

    void dialogCaptionsAreFilledInEveryLanguage()
    {
        const TranslationTable table = builtinTable();
        for (const TranslationRow& row : table.rows(Section::DlgsCaptions)) {
            QVERIFY(!row.cell(1).isEmpty());
            // Each cell repeats the English caption, access key included, so translating one of
            // these captions means changing this test too. Comparing with a list of 17 copies also
            // checks the number of cells.
            QCOMPARE(row.cells, QStringList(17, row.cell(1)));
        }
    }

    // clang-format off
    void readerRejects_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        // The smallest text the reader accepts: all section headers in order and no rows. Each
        // case below spoils it in one way, so the reason reported can only come from that fault.
        const QString all = QStringLiteral(
            "stCaptions_Unicode\r\nstHints_Unicode\r\nstDisplayLabels_Unicode\r\nstFonts_Unicode\r\n"
            "stMultiLines_Unicode\r\nstDlgsCaptions_Unicode\r\nstStrings_Unicode\r\nstOtherStrings_Unicode\r\n"
            "stLocales_Unicode\r\nstCollections_Unicode\r\nstCharSets_Unicode\r\n");
        // Puts the line just before the hints header, which makes it the last line of the captions
        // section. The copy is needed because replace() changes the string it is called on.
        auto withRow = [&](const QString& row) {
            return QString(all).replace(QStringLiteral("stHints_Unicode\r\n"), row + QStringLiteral("\r\nstHints_Unicode\r\n"));
        };
        // The row itself is correct, with a key, two cells and three delimiters; only its place is
        // wrong.
        QTest::newRow("row before header") << QStringLiteral("A\1x\1y\1\r\n") + all << "before the first section";
        QTest::newRow("too few delimiters") << withRow(QStringLiteral("A\1x\1")) << "2 delimiters instead of 3";
        QTest::newRow("too many delimiters") << withRow(QStringLiteral("A\1x\1y\1z\1")) << "4 delimiters instead of 3";
        // This row has the right number of delimiters, three, but text after the last one.
        // Counting alone would let it through.
        QTest::newRow("no final delimiter") << withRow(QStringLiteral("A\1x\1\1y")) << "does not end";
        QTest::newRow("empty key") << withRow(QStringLiteral("\1x\1y\1")) << "no key";
        QTest::newRow("unknown line") << withRow(QStringLiteral("stWhatever")) << "neither";
        // The second hints header stands where the fonts header belongs, and the reader must
        // report the repetition rather than the missing section.
        QTest::newRow("section repeated")
            << QString(all).replace(QStringLiteral("stFonts_Unicode"), QStringLiteral("stHints_Unicode")) << "repeated";
        QTest::newRow("section skipped")
            << QString(all).remove(QStringLiteral("stFonts_Unicode\r\n")) << "stFonts_Unicode is missing";
        // No later header follows to reveal the gap, so this one can be noticed only when the text
        // ends.
        QTest::newRow("last section missing")
            << QString(all).remove(QStringLiteral("stCharSets_Unicode\r\n")) << "stCharSets_Unicode is missing";
        // Only the final CR LF is gone and all headers are still complete. The reader refuses this
        // because a text cut short could otherwise pass for a whole one.
        QTest::newRow("cut in the last line") << all.chopped(2) << "without a line end";
        QTest::newRow("empty text") << QString() << "stCaptions_Unicode is missing";
    }
    // clang-format on

    void readerRejects()
    {
        QFETCH(QString, text);
        QFETCH(QString, reason);
        QString error;
        // The 2 is the number of languages, hence the "instead of 3" in the expected reasons: one
        // delimiter for the key and one for each cell.
        QVERIFY(!parseTableText(text, 2, &error));
        // Only a part of the message is compared, so its other words may change freely.
        QVERIFY2(error.contains(reason), qPrintable(error));
    }

    void readerTakesLoneLineFeedsAndEmptyLines()
    {
        // The reader accepts what builtinLayout forbids in the built-in text: line feeds without
        // carriage returns, and blank lines, which are passed over.
        const QString text = QStringLiteral(
            "stCaptions_Unicode\n\nTraceLabel\1Trace\1 Spur \1\nstHints_Unicode\nstDisplayLabels_Unicode\n"
            "stFonts_Unicode\nstMultiLines_Unicode\nstDlgsCaptions_Unicode\nstStrings_Unicode\n"
            "stOtherStrings_Unicode\nstLocales_Unicode\nstCollections_Unicode\nstCharSets_Unicode\n");
        QString error;
        const std::optional<TranslationTable> table = parseTableText(text, 2, &error);
        QVERIFY2(table, qPrintable(error));
        QCOMPARE(table->rows(Section::Captions).size(), 1);
        // The spaces around the second cell must survive, so the reader may not trim cells.
        QCOMPARE(table->rows(Section::Captions).first().cells, QStringList({"Trace", " Spur "}));
    }

    void commaText_data()
    {
        // Each pair is checked in both directions, so the text here must be exactly what the
        // writer produces, not just something the reader understands.
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QStringList{"9600", "19200"} << "9600,19200";
        QTest::newRow("spaces quoted") << QStringList{"10 dBm", "12 dBm"} << "\"10 dBm\",\"12 dBm\"";
        // A quote inside an item is doubled and the whole item is then quoted. The result ends in
        // three quotes: two for the last inner one and one that closes the item.
        QTest::newRow("quote doubled") << QStringList{"say \"hi\"", "x"} << "\"say \"\"hi\"\"\",x";
        QTest::newRow("comma quoted") << QStringList{"a,b", "c"} << "\"a,b\",c";
        QTest::newRow("empty item") << QStringList{"a", "", "b"} << "a,\"\",b";
        // Empty text stands for no items at all, not for one empty item.
        QTest::newRow("no items") << QStringList{} << "";
        QTest::newRow("one item") << QStringList{"C"} << "C";
    }

    void commaText()
    {
        QFETCH(QStringList, items);
        QFETCH(QString, text);
        QCOMPARE(toCommaText(items), text);
        QCOMPARE(fromCommaText(text), items);
    }

    void commaTextReadsLooseForms_data()
    {
        // These are forms the reader accepts but the writer does not produce, so they are tested
        // in one direction. Writing {"a", "", "b"}, for example, gives a,"",b and not a,,b.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        // Only a comma ends an unquoted item; a space is part of it.
        QTest::newRow("unquoted space kept") << "10 dBm,12 dBm" << QStringList{"10 dBm", "12 dBm"};
        QTest::newRow("empty between commas") << "a,,b" << QStringList{"a", "", "b"};
        // A comma at the end announces one more item, which is empty.
        QTest::newRow("trailing comma") << "a," << QStringList{"a", ""};
        // Text between the closing quote and the next comma is added to the item, so "x" followed
        // by y becomes xy.
        QTest::newRow("text after closing quote") << "\"x\"y,z" << QStringList{"xy", "z"};
        // Without a closing quote the item runs to the end of the text and takes the comma with
        // it, giving one item instead of two.
        QTest::newRow("unclosed quote") << "\"x,y" << QStringList{"x,y"};
    }

    void commaTextReadsLooseForms()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        QCOMPARE(fromCommaText(text), items);
    }
};

// This macro defines main(), as the one in the store's test does, so the two tests have to be
// built as separate programs.
QTEST_APPLESS_MAIN(TestTranslationTable)
#include "test_translation_table.moc"
