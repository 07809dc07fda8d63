// Text lookup by key and applying a language to a window.

#include "i18n/builtin_table.h"
#include "i18n/translation_store.h"
#include "i18n/fake_window.h"

#include <QtTest>

using namespace vandrel::i18n;
using vandrel::i18n::testing::FakeWindow;

namespace {
// Checks text lookup by key and the effect of switching languages on a fake window. Each test
// builds its own store, and those that apply a language hand their own window to SetActiveLanguage
// and then read back captions, lists, strings or looked-up texts. Applying a language writes only
// where the table has a text, so what a window shows depends on the languages applied before it;
// several tests therefore switch more than once in the same window. Lookups behave differently and
// fall back to English. The constants are language numbers counted from 1, with English as 1.
constexpr int kDutch = 2, kFrench = 3, kGerman = 4, kSpanish = 5, kTurkish = 8, kRussian = 11, kChinese = 13,
              kHungarian = 16;
}

class TestTranslationStore : public QObject {
    Q_OBJECT

private slots:
    void startsInEnglishWithSeventeenLanguages()
    {
        const TranslationStore store;
        QCOMPARE(store.ActiveLanguage(), 1);
        QCOMPARE(store.NumOfLanguages(), 17);
        // The name list counts from 0 while language numbers count from 1, so language 1 is
        // first() and language 17 is at(16).
        QCOMPARE(store.LangNames().first(), QStringLiteral("English"));
        QCOMPARE(store.LangNames().at(16), QStringLiteral("Ukrainian"));
        QCOMPARE(store.FileName(), QStringLiteral("Vandrel.sib"));
    }

    // Until the whole table is wanted, a lookup reads only the row of its
    // key: each row, in every section and language, must be the parsed one,
    // and a store that has parsed its table must answer as one that has not.
    void rowLookupAgreesWithTheParsedTable()
    {
        const TranslationTable parsed = builtinTable();
        const TranslationStore lazy;
        TranslationStore whole;
        // Calling table() here, before the loop, is what makes this store the parsed one. The
        // other store must not be asked for its table, or the loop would compare two parsed stores
        // and prove nothing about single-row lookup.
        QCOMPARE(formatTable(whole.table()), formatTable(parsed));
        for (int s = 0; s < kSectionCount; ++s) {
            for (const TranslationRow& row : parsed.rows(Section(s))) {
                // The lower-case spelling must find the same row, and the key that comes back must
                // be the table's own spelling, not the one asked for.
                for (const QString& key : {row.key, row.key.toLower()}) {
                    const std::optional<TranslationRow> found = builtinRow(Section(s), key);
                    QVERIFY2(found, qPrintable(key));
                    QCOMPARE(found->key, row.key);
                    QCOMPARE(found->cells, row.cells);
                    // This runs for the keys of every section, so the two stores must also agree
                    // on keys that are not text ids.
                    QCOMPARE(lazy.GetTextOrDefault(key), whole.GetTextOrDefault(key));
                }
            }
        }
        // Three misses: a number with no row, a real key with the cell delimiter U+0001 stuck to
        // its end, and a key that exists only in another section. The second would wrongly match
        // if the search compared the raw text beyond the end of the key.
        QVERIFY(!builtinRow(Section::Strings, u"IDS_999"));
        QVERIFY(!builtinRow(Section::Strings, u"IDS_3\001"));
        QVERIFY(!builtinRow(Section::Captions, u"IDS_3"));
        QCOMPARE(lazy.GetTextOrDefault(QStringLiteral("IDS_3")),
                 QStringLiteral("Unable to locate Common Application Data folder."));
    }

    // clang-format off
    void lookup_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        // The expected text is the English one, the same that the lower-case key row below
        // expects: a language without its own cell answers in English.
        QTest::newRow("German falls back") << kGerman << "IDS_86" << "Not a valid port";
        QTest::newRow("German own cell") << kGerman << "IDS_65" << "Kanal";
        QTest::newRow("Hungarian IDS_3 English")
            << kHungarian << "IDS_3" << "Unable to locate Common Application Data folder.";
        QTest::newRow("Hungarian IDS_65") << kHungarian << "IDS_65" << "Csatorna:";
        QTest::newRow("lower-case key") << 1 << "ids_86" << "Not a valid port";
        QTest::newRow("mixed-case key French") << kFrench << "Ids_86" << "Pas un port valide";
        // An unknown key gives an empty text, not the key itself, and so does a key that belongs
        // to the captions or dialog sections.
        QTest::newRow("missing key") << 1 << "IDS_999" << "";
        QTest::newRow("empty key") << 1 << "" << "";
        QTest::newRow("caption key is not a text id") << 1 << "TraceLabel" << "";
        QTest::newRow("dialog key is not a text id") << 1 << "OK" << "";
        QTest::newRow("Turkish trailing space") << kTurkish << "IDS_97" << QStringLiteral("COM açılamadı ");
        QTest::newRow("Spanish IDS_7") << kSpanish << "IDS_7" << "Si eres capaz de ayudar a traducir este programa";
        QTest::newRow("Spanish IDS_8") << kSpanish << "IDS_8" << "en tu idioma, por favor enviame un email.";
        QTest::newRow("Chinese") << kChinese << "IDS_66" << QStringLiteral("功率");
        QTest::newRow("Russian falls back") << kRussian << "IDS_67" << "Exit AT mode";
    }
    // clang-format on

    void lookup()
    {
        QFETCH(int, language);
        QFETCH(QString, key);
        QFETCH(QString, text);
        TranslationStore store;
        FakeWindow window;
        store.SetActiveLanguage(language, window);
        QCOMPARE(store.ActiveLanguage(), language);
        QCOMPARE(store.GetTextOrDefault(key), text);
    }

    void frenchThenGermanKeepsCaptionsGermanLacks()
    {
        TranslationStore store;
        FakeWindow window;
        store.SetActiveLanguage(kFrench, window);
        QCOMPARE(window.caption("ClearButton"), QStringLiteral("Effacer la trace"));
        QCOMPARE(window.caption("BaudRates"), QStringLiteral("Baud rate (19200)"));
        // German has no text for ClearButton, so the French caption stays. Applying a language
        // does not fall back to English as GetTextOrDefault does, which is why the window can end
        // up with a mixture of languages.
        store.SetActiveLanguage(kGerman, window);
        QCOMPARE(window.caption("ClearButton"), QStringLiteral("Effacer la trace"));
        QCOMPARE(window.caption("TraceLabel"), QStringLiteral("Nachverfolgung"));
        QCOMPARE(window.caption("COMPorts"), QStringLiteral("Auswahl COM-Port"));
        QCOMPARE(window.caption("BaudRates"), QStringLiteral("Baud rate (19200)"));
        QCOMPARE(window.caption("SpTBXSubmenuLanguage"), QStringLiteral("S&prache.."));
        QCOMPARE(window.caption("TBXLangX"), QStringLiteral("Ihre Sprache"));
    }

    void englishAfterSpanish()
    {
        TranslationStore store;
        FakeWindow window;
        store.SetActiveLanguage(kSpanish, window);
        // The window's cell is empty in Spanish: the versioned title stays.
        QCOMPARE(window.form.text, QStringLiteral("Vandrel v 7.0.7.4"));
        QCOMPARE(window.caption("COMPorts"), QStringLiteral("Puertos COM Disponibles"));
        QCOMPARE(window.caption("SpTBXRead"), QStringLiteral("Read"));

        // English does have a cell for the window title, so the versioned title is overwritten
        // here.
        store.SetActiveLanguage(1, window);
        QCOMPARE(window.form.text, QStringLiteral("Vandrel"));
        QCOMPARE(window.caption("COMPorts"), QStringLiteral("Select COM Port"));
        QCOMPARE(window.caption("BaudRates"), QStringLiteral("Baud rate (19200)"));
        QCOMPARE(window.caption("PowerLevels"), QStringLiteral("RF Power level"));
        QCOMPARE(window.caption("Channels"), QStringLiteral("RF Channel (C)"));
        QCOMPARE(window.caption("TBXLangX"), QStringLiteral("Your language"));

        // The Dutch title cell is empty, so the title stays as English left it; the versioned
        // title does not come back.
        store.SetActiveLanguage(kDutch, window);
        QCOMPARE(window.form.text, QStringLiteral("Vandrel"));
    }

    void activatingChangesNothing_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("the active one") << kSpanish;
        // Valid numbers run from 1 to 17. The rows cover zero, a negative number and 18, the first
        // one past the end.
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -3;
        QTest::newRow("eighteen") << 18;
    }

    void activatingChangesNothing()
    {
        QFETCH(int, language);
        TranslationStore store;
        FakeWindow window;
        store.SetActiveLanguage(kSpanish, window);
        // Show something that a fresh apply of Spanish would overwrite.
        window["COMPorts"].text = QStringLiteral("edited");
        // The snapshot and the change count are both taken after the edit, so the comparisons
        // below see only what the second activation does.
        const QString before = window.dump();
        const int changes = window.changes;

        store.SetActiveLanguage(language, window);
        QCOMPARE(store.ActiveLanguage(), kSpanish);
        QCOMPARE(window.changes, changes);
        QCOMPARE(window.dump(), before);
        QCOMPARE(store.GetTextOrDefault(QStringLiteral("IDS_86")), QStringLiteral("No es un puerto válido"));
    }

    void itemListsAreNeverTouchedByTheBuiltinTable()
    {
        TranslationStore store;
        FakeWindow window;
        const QStringList baud = window.items("BaudRates");
        const QStringList power = window.items("PowerLevels");
        const QStringList channels = window.items("Channels");
        // The sequence includes languages with empty item cells, such as 2 for the power levels
        // and 11 for the baud rates, as well as English, whose cells are filled.
        for (int n : {2, 17, 3, 11, 5, 1, 16})
            store.SetActiveLanguage(n, window);
        QCOMPARE(window.items("BaudRates"), baud);
        QCOMPARE(window.items("PowerLevels"), power);
        QCOMPARE(window.items("Channels"), channels);
        for (const auto& component : std::as_const(window.components)) {
            // An empty cell must be skipped before it is read as comma text, since empty comma
            // text means a list with no items and would clear the control.
            for (const QStringList& list : component.lists)
                QVERIFY(!list.isEmpty());
        }
    }

    void itemListIsReplacedWhenItDiffers()
    {
        TranslationStore store;
        FakeWindow window;
        // These lists differ from the table on purpose; with the usual contents a replacement
        // could not be told from no change.
        window["BaudRates"].lists[QStringLiteral("Items")] = {QStringLiteral("1200")};
        window["PowerLevels"].lists[QStringLiteral("Items")] = {QStringLiteral("x")};
        // Russian has no item cells: nothing is replaced.
        store.SetActiveLanguage(kRussian, window);
        QCOMPARE(window.items("BaudRates"), QStringList{"1200"});
        store.SetActiveLanguage(1, window);
        QCOMPARE(window.items("BaudRates"), QStringList({"9600", "19200"}));
        QCOMPARE(window.items("PowerLevels"), QStringList({"10 dBm", "12 dBm", "14 dBm", "16 dBm", "18 dBm"}));
    }

    void otherStringIsApplied()
    {
        TranslationStore store;
        FakeWindow window;
        window["SpTBXToolbar1"].strings[QStringLiteral("ChevronHint")] = QString();
        store.SetActiveLanguage(kDutch, window); // empty cell: unchanged
        QCOMPARE(window["SpTBXToolbar1"].strings.value(QStringLiteral("ChevronHint")), QString());
        store.SetActiveLanguage(1, window);
        // The final bar is part of the text and must reach the component unchanged.
        QCOMPARE(window["SpTBXToolbar1"].strings.value(QStringLiteral("ChevronHint")), QStringLiteral("More Buttons|"));
    }

    void languageItemsAndTraceKeepTheirTexts()
    {
        TranslationStore store;
        FakeWindow window;
        // Counting down makes each step a real switch. The store starts in English, so beginning
        // with 1 would apply nothing.
        for (int n = 17; n >= 1; --n) {
            store.SetActiveLanguage(n, window);
            for (int item = 1; item <= 17; ++item) {
                // The named byte array keeps the characters alive while caption() reads them
                // through the pointer.
                const QByteArray name = QStringLiteral("TBXLang%1").arg(item).toLatin1();
                QCOMPARE(window.caption(name.constData()), QStringLiteral("language %1").arg(item));
            }
        }
    }

    void windowWithoutSomeComponents()
    {
        TranslationStore store;
        FakeWindow window;
        // Both removed components have rows in the table, and German has a text for TraceLabel, so
        // the store really meets a missing component. COMPorts comes after TraceLabel in the table
        // and must still get its caption.
        window.components.remove(QStringLiteral("TraceLabel"));
        window.components.remove(QStringLiteral("SpTBXToolbar1"));
        store.SetActiveLanguage(kGerman, window);
        QCOMPARE(window.caption("COMPorts"), QStringLiteral("Auswahl COM-Port"));
    }
};

// Runs the tests without creating an application object. The moc include has to follow the class
// because Q_OBJECT is used in a source file.
QTEST_APPLESS_MAIN(TestTranslationStore)
#include "test_translation_store.moc"
