// The first-start language from the thread locale: run once per locale, "--locale es_ES" naming the locale the process
// was started in.
#include "check.h"

#include "i18n/initialise_language.h"
#include "i18n/locale_platform.h"

#include <array>

namespace {

struct LocaleCase {
    const char* name;
    int primaryLanguageId; // LANG_* of Windows
    int language;          // what InitialiseLanguage picks
};

// German and British English have no table entry of their own: both give
// English (1), German through the default of the table.
constexpr std::array<LocaleCase, 7> kLocales{{
    {"es_ES", 0x0a, 5},
    {"fr_FR", 0x0c, 3},
    {"it_IT", 0x10, 6},
    {"nl_NL", 0x13, 2},
    {"nb_NO", 0x14, 14},
    {"de_DE", 0x07, 1},
    {"en_GB", 0x09, 1},
}};

} // namespace

WIN_TEST_WHEN_NAMED(thread_locale)
{
    const std::string name = wincheck::option("--locale");
    const LocaleCase* expected = nullptr;
    for (const LocaleCase& c : kLocales) {
        if (name == c.name)
            expected = &c;
    }
    if (expected == nullptr) {
        wincheck::fail(__FILE__, __LINE__, "no expectation for --locale \"" + name + "\"");
        return;
    }
    // A locale that did not reach the process shows here as English (9).
    CHECK_EQ(vandrel::i18n::platformPrimaryLanguageId(), expected->primaryLanguageId);
    CHECK_EQ(vandrel::i18n::initialLanguage(), expected->language);
}
