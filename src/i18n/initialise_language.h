#pragma once
// The language of a first start, picked from the user's system language.

namespace vandrel::i18n {

// Maps a Windows primary language identifier to the program's language:
// Spanish (10) 5, French (12) 3, Italian (16) 6, Dutch (19) 2, Norwegian (20)
// 14, anything else (German and the table's other languages included) 1.
int languageFromPrimaryId(int primaryLangId);

// The primary language identifier of the user's locale (see
// platformPrimaryLanguageId).
int primaryLanguageIdOfUser();

// languageFromPrimaryId(primaryLanguageIdOfUser()): what InitialiseLanguage
// sets CurrentLanguage to.
int initialLanguage();

} // namespace vandrel::i18n
