/*
 * Chooses the language of a first start: the platform supplies the user's primary language
 * identifier and a switch turns it into a table column, with English for identifiers it does not
 * list.
 */
#include "i18n/initialise_language.h"

#include "i18n/locale_platform.h"

namespace vandrel::i18n {

int languageFromPrimaryId(int primaryLangId)
{
    switch (primaryLangId) {
    case 10: return 5;
    case 12: return 3;
    case 16: return 6;
    case 19: return 2;
    case 20: return 14;
    default: return 1;
    }
}

int primaryLanguageIdOfUser()
{
    return platformPrimaryLanguageId();
}

int initialLanguage()
{
    return languageFromPrimaryId(primaryLanguageIdOfUser());
}

} // namespace vandrel::i18n
