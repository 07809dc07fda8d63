// The first-start language from the thread locale. Under Wine, CTest runs it once per locale, VANDREL_TEST_LOCALE
// naming the locale the process was started in (see CMakeLists.txt).

#include "i18n/initialise_language.h"
#include "i18n/locale_platform.h"

#include <QTest>

#include <algorithm>
#include <iterator>

class WinLocaleTest : public QObject {
    Q_OBJECT

private slots:
    void threadLocale()
    {
        const QByteArray locale = qgetenv("VANDREL_TEST_LOCALE");
        if (locale.isEmpty())
            QSKIP("the thread locale is the user's here; under Wine, CTest starts this test in each of seven locales");
        // German and British English have no table entry of their own: both
        // give English (1), German through the default of the table.
        const struct {
            const char* name;
            int primaryLanguageId; // LANG_* of Windows
            int language;          // what InitialiseLanguage picks
        } cases[] = {{"es_ES", 0x0a, 5},  {"fr_FR", 0x0c, 3}, {"it_IT", 0x10, 6}, {"nl_NL", 0x13, 2},
                     {"nb_NO", 0x14, 14}, {"de_DE", 0x07, 1}, {"en_GB", 0x09, 1}};
        const auto expected = std::find_if(std::begin(cases), std::end(cases),
                                           [&](const auto& c) { return locale == c.name; });
        if (expected == std::end(cases))
            QFAIL(qPrintable("no expectation for VANDREL_TEST_LOCALE=" + locale));
        // A locale that did not reach the process shows here as English (9).
        QCOMPARE(vandrel::i18n::platformPrimaryLanguageId(), expected->primaryLanguageId);
        QCOMPARE(vandrel::i18n::initialLanguage(), expected->language);
    }
};

QTEST_APPLESS_MAIN(WinLocaleTest)
#include "test_win_locale.moc"
