// The language menu, the first-start pick from the system language, and the
// "Your language" message.

#include "i18n/initialise_language.h"
#include "i18n/language_menu.h"
#include "i18n/locale_name.h"
#include "i18n/translation_store.h"
#include "i18n/fake_window.h"

#include <QtTest>

using namespace vandrel::i18n;

// Follows a language number through its uses: as the tag of a menu item, as a position in the
// enabling mask, as the store's active language and as the result of the first-start pick. Slots
// ending in _data fill the table for the slot of the same name, which Qt Test then runs once for
// each row.
class TestLanguageSelection : public QObject {
    Q_OBJECT

private slots:
    void menuItems()
    {
        const QList<LanguageMenuItem>& items = languageMenuItems();
        QList<int> tags;
        QStringList captions;
        for (const LanguageMenuItem& item : items) {
            tags.append(item.tag);
            captions.append(item.caption);
            QCOMPARE(item.name, QStringLiteral("TBXLang") + QString::number(item.tag));
        }
        // Tags are language numbers and do not follow the menu's order: the second item, català,
        // is language 15, and Hungarian, language 16, stands between 2 and 14.
        QCOMPARE(tags, QList<int>({1, 15, 13, 9, 4, 5, 3, 7, 6, 2, 16, 14, 12, 11, 10, 8, 17}));
        const QString chinese = QString::fromUtf16(u"\u4E2D\u6587\uFF08\u7B80\u4F53\uFF0C\u4E2D\u56FD\uFF09");
        QCOMPARE(captions,
                 QStringList({"English", QStringLiteral("català"), chinese, "Dansk", "Deutsch",
                              QStringLiteral("Español"), QStringLiteral("Français"), "Hrvatski", "Italiano",
                              "Nederland", "Magyar", "Norsk", "Polski", QStringLiteral("Русский"), "Svenska",
                              QStringLiteral("Türkçe"), QStringLiteral("Українська")}));
    }

    // clang-format off
    void startupStates_data()
    {
        // Character n of the mask belongs to language n, and only '1' enables it. A mask too short
        // to reach language 15 leaves that item enabled, while the other items beyond its end are
        // disabled: "1x1Y" enables 1 and 3 by its characters and 15 by this rule.
        QTest::addColumn<QString>("mask");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("enabled"); // one character per language number
        // An item is checked if it is the current language and the mask has a character for it,
        // whatever that character is. With mask "1" language 5 lies beyond the end, so nothing is
        // checked; with "1x1Y" language 2 is checked although its x disables it.
        QTest::addColumn<int>("checked");     // 0: none
        QTest::newRow("mask 1, Spanish active") << "1" << 5 << "10000000000000100" << 0;
        QTest::newRow("mask 1, English") << "1" << 1 << "10000000000000100" << 1;
        QTest::newRow("all seventeen") << QString(17, u'1') << 5 << QString(17, u'1') << 5;
        QTest::newRow("default mask, French") << "10001100001101000" << 3 << "10001100001101000" << 3;
        QTest::newRow("longer mask ignored after 17")
            << "0000000000000000011111" << 17 << "00000000000000000" << 17;
        QTest::newRow("longer mask, language 18") << "111111111111111111" << 18 << QString(17, u'1') << 0;
        QTest::newRow("empty mask, Spanish") << "" << 5 << "00000000000000100" << 0;
        QTest::newRow("other characters withhold") << "1x1Y" << 2 << "10100000000000100" << 2;
        QTest::newRow("Catalan withheld by mask") << "111111111111110" << 15 << "11111111111111000" << 15;
    }
    // clang-format on

    void startupStates()
    {
        QFETCH(QString, mask);
        QFETCH(int, current);
        QFETCH(QString, enabled);
        QFETCH(int, checked);
        const QList<LanguageItemState> states = startupLanguageItemStates(mask, current);
        QCOMPARE(states.size(), 17);
        QString gotEnabled;
        int gotChecked = 0;
        for (int n = 1; n <= 17; ++n) {
            // Folds the states back into the mask's notation, so that a mismatch shows all items
            // in one string.
            gotEnabled += states.at(n - 1).enabled ? u'1' : u'0';
            if (states.at(n - 1).checked) {
                // Fails on a second checked item, which keeping just the last one found would
                // hide.
                QCOMPARE(gotChecked, 0);
                gotChecked = n;
            }
        }
        QCOMPARE(gotEnabled, enabled);
        QCOMPARE(gotChecked, checked);
    }

    void yourLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("message");
        QTest::newRow("English") << 1
                                 << "If you are willing to help translate this program\r\n"
                                    "into your language, please send me an email.";
        QTest::newRow("Spanish") << 5
                                 << "Si eres capaz de ayudar a traducir este programa\r\n"
                                    "en tu idioma, por favor enviame un email.";
        QTest::newRow("Hungarian falls back") << 16
                                              << "If you are willing to help translate this program\r\n"
                                                 "into your language, please send me an email.";
    }

    void yourLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, message);
        TranslationStore store;
        testing::FakeWindow window;
        // The message follows the store's active language, and selecting one needs a window to
        // write to, though nothing in that window is compared here.
        store.SetActiveLanguage(language, window);
        QCOMPARE(yourLanguageMessage(store), message);
    }

    void languageFromPrimaryId_data()
    {
        QTest::addColumn<int>("primaryId");
        QTest::addColumn<int>("language");
        QTest::newRow("Spanish") << 10 << 5;
        QTest::newRow("French") << 12 << 3;
        QTest::newRow("Italian") << 16 << 6;
        QTest::newRow("Dutch") << 19 << 2;
        QTest::newRow("Norwegian") << 20 << 14;
        // Languages the program has but the first start does not pick, German and Russian among
        // them, give English like an unknown id.
        QTest::newRow("German") << 7 << 1;
        QTest::newRow("English") << 9 << 1;
        QTest::newRow("Russian") << 25 << 1;
        QTest::newRow("neutral") << 0 << 1;
        // 0x0C0A is the Windows code for Spanish in Spain, whose low ten bits are 10. The function
        // does not extract them, so the result is 1 and not 5.
        QTest::newRow("a full LCID is not a primary id") << 0x0C0A << 1;
    }

    void languageFromPrimaryId()
    {
        QFETCH(int, primaryId);
        QFETCH(int, language);
        // Qualified because the slot has the same name and would hide the free function.
        QCOMPARE(vandrel::i18n::languageFromPrimaryId(primaryId), language);
    }

    void primaryIdFromLocaleName_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("primaryId");
        // Codeset, territory and modifier do not count, nor does case: es_ES.UTF-8 and ES_es both
        // give 10.
        QTest::newRow("es_ES.UTF-8") << "es_ES.UTF-8" << 10;
        QTest::newRow("fr_FR") << "fr_FR" << 12;
        QTest::newRow("it_IT") << "it_IT" << 16;
        QTest::newRow("nl_NL") << "nl_NL" << 19;
        QTest::newRow("nb_NO") << "nb_NO" << 20;
        QTest::newRow("nn_NO") << "nn_NO" << 20;
        QTest::newRow("no_NO") << "no_NO" << 20;
        QTest::newRow("de_DE") << "de_DE" << 7;
        QTest::newRow("de_DE@euro") << "de_DE@euro" << 7;
        QTest::newRow("en_GB") << "en_GB" << 9;
        QTest::newRow("bare fr") << "fr" << 12;
        QTest::newRow("upper case") << "ES_es" << 10;
        QTest::newRow("uk_UA") << "uk_UA.UTF-8" << 0x22;
        // C, POSIX and an empty name mean English, id 9, while an unrecognised language gives 0.
        // Both end as language 1 in languageFromPrimaryId().
        QTest::newRow("C") << "C" << 9;
        QTest::newRow("C.UTF-8") << "C.UTF-8" << 9;
        QTest::newRow("POSIX") << "POSIX" << 9;
        QTest::newRow("empty") << "" << 9;
        QTest::newRow("unknown language") << "sr_RS@latin" << 0;
    }

    void primaryIdFromLocaleName()
    {
        QFETCH(QString, locale);
        QFETCH(int, primaryId);
        QCOMPARE(primaryLanguageIdFromLocaleName(locale.toStdString()), primaryId);
    }

    // clang-format off
    void messagesLocalePrecedence_data()
    {
        QTest::addColumn<QByteArray>("lcAll");
        QTest::addColumn<QByteArray>("lcMessages");
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<QString>("locale");
        // A null QByteArray stands for an unset variable.
        QTest::newRow("LC_ALL wins") << QByteArray("fr_FR") << QByteArray("de_DE") << QByteArray("es_ES") << "fr_FR";
        // An empty value counts as unset and passes the choice on to the next variable.
        QTest::newRow("empty LC_ALL skipped") << QByteArray("") << QByteArray("de_DE") << QByteArray("es_ES") << "de_DE";
        QTest::newRow("LANG last") << QByteArray() << QByteArray() << QByteArray("es_ES") << "es_ES";
        QTest::newRow("all unset") << QByteArray() << QByteArray() << QByteArray() << "";
        QTest::newRow("all empty") << QByteArray("") << QByteArray("") << QByteArray("") << "";
    }
    // clang-format on

    void messagesLocalePrecedence()
    {
        QFETCH(QByteArray, lcAll);
        QFETCH(QByteArray, lcMessages);
        QFETCH(QByteArray, lang);
        QFETCH(QString, locale);
        // constData() of a null QByteArray points to an empty string, so a null pointer has to be
        // passed explicitly for the unset case to be tested.
        auto arg = [](const QByteArray& v) { return v.isNull() ? nullptr : v.constData(); };
        QCOMPARE(QString::fromStdString(messagesLocaleName(arg(lcAll), arg(lcMessages), arg(lang))), locale);
    }

#ifndef Q_OS_WIN
    // clang-format off
    void firstStartFromTheEnvironment_data()
    {
        QTest::addColumn<QByteArray>("lcAll");
        QTest::addColumn<QByteArray>("lcMessages");
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<int>("primaryId");
        QTest::addColumn<int>("language");
        QTest::newRow("French system") << QByteArray() << QByteArray() << QByteArray("fr_FR.UTF-8") << 12 << 3;
        QTest::newRow("German system") << QByteArray() << QByteArray() << QByteArray("de_DE.UTF-8") << 7 << 1;
        // LC_ALL is set but empty, so LC_MESSAGES decides before LANG: nl_NL gives id 19 and that
        // gives language 2.
        QTest::newRow("messages in Dutch") << QByteArray("") << QByteArray("nl_NL") << QByteArray("de_DE") << 19 << 2;
        QTest::newRow("LC_ALL Norwegian") << QByteArray("nb_NO.UTF-8") << QByteArray("fr_FR") << QByteArray() << 20 << 14;
        QTest::newRow("nothing set") << QByteArray() << QByteArray() << QByteArray() << 9 << 1;
    }
    // clang-format on

    void firstStartFromTheEnvironment()
    {
        QFETCH(QByteArray, lcAll);
        QFETCH(QByteArray, lcMessages);
        QFETCH(QByteArray, lang);
        QFETCH(int, primaryId);
        QFETCH(int, language);
        const QList<QByteArray> names = {"LC_ALL", "LC_MESSAGES", "LANG"};
        const QList<QByteArray> values = {lcAll, lcMessages, lang};
        QList<std::optional<QByteArray>> saved;
        // nullopt marks a variable that was not set, so that the guard can remove it again instead
        // of leaving it empty.
        for (const QByteArray& name : names)
            saved.append(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        // Set up before the variables change, because a failing QCOMPARE returns from the slot at
        // once and the environment is shared by the whole process.
        auto restore = qScopeGuard([&] {
            for (qsizetype i = 0; i < names.size(); ++i)
                saved.at(i) ? qputenv(names.at(i), *saved.at(i)) : qunsetenv(names.at(i));
        });
        for (qsizetype i = 0; i < names.size(); ++i)
            values.at(i).isNull() ? qunsetenv(names.at(i)) : qputenv(names.at(i), values.at(i));

        QCOMPARE(primaryLanguageIdOfUser(), primaryId);
        QCOMPARE(initialLanguage(), language);
    }
#endif
};

// Runs the slots without an application object; the fake window consists of plain data and needs
// none.
QTEST_APPLESS_MAIN(TestLanguageSelection)
#include "test_language_selection.moc"
