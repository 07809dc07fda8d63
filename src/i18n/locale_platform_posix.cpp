/*
 * Reads the environment on each call and caches nothing, so a changed variable counts next time.
 */
#include "i18n/locale_platform.h"

#include "i18n/locale_name.h"

#include <cstdlib>

namespace vandrel::i18n {

int platformPrimaryLanguageId()
{
    return primaryLanguageIdFromLocaleName(
        messagesLocaleName(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")));
}

} // namespace vandrel::i18n
