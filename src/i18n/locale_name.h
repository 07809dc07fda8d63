#pragma once
// The Windows primary language identifier of a POSIX locale name, so that the
// first-start language pick works from the same numbers on every platform.
// Plain C++ only: the platform functions use it.

#include <string>
#include <string_view>

namespace vandrel::i18n {

inline constexpr int kPrimaryLanguageEnglish = 9;
// Windows' LANG_NEUTRAL: a locale whose language is not one we know.
inline constexpr int kPrimaryLanguageNeutral = 0;

// The locale that the C library uses for messages: the first non-empty value
// of LC_ALL, LC_MESSAGES and LANG (each may be null for "unset"); empty when
// all three are unset or empty.
std::string messagesLocaleName(const char* lcAll, const char* lcMessages, const char* lang);

// Maps a locale name such as "es_ES.UTF-8", "nb_NO" or "de" to the primary
// language identifier of Windows (Spanish 10, French 12, ...). An empty name,
// "C", "POSIX" and their variants such as "C.UTF-8" name no language: English
// (9). A language code outside the seventeen languages of the program gives
// LANG_NEUTRAL (0).
int primaryLanguageIdFromLocaleName(std::string_view localeName);

} // namespace vandrel::i18n
