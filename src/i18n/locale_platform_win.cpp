/*
 * Reduces the calling thread's locale to its language: 0x0407 and 0x0C07 both give 7.
 */
#include "i18n/locale_platform.h"

#include "i18n/locale_name.h"

#include <windows.h>

namespace vandrel::i18n {

int platformPrimaryLanguageId()
{
    const LCID locale = GetThreadLocale();
    if ((locale & 0xFFFF) == 0)
        return kPrimaryLanguageEnglish;
    return int(locale & 0x3FF);
}

} // namespace vandrel::i18n
