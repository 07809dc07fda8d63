#pragma once
// The primary language identifier of the user's locale, from the platform.

namespace vandrel::i18n {

// On Windows the low 10 bits of the thread locale (GetThreadLocale), or 9
// (English) when its low 16 bits are zero. Elsewhere the same identifier
// derived from the messages locale of the environment (LC_ALL, LC_MESSAGES,
// LANG).
int platformPrimaryLanguageId();

} // namespace vandrel::i18n
