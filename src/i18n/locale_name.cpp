/*
 * Works out a Windows primary language identifier from POSIX locale settings: messagesLocaleName
 * picks the variable that counts, and primaryLanguageIdFromLocaleName reads the language part of
 * such a name.
 */
#include "i18n/locale_name.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace vandrel::i18n {

namespace {

struct LanguageCode {
    std::string_view code;
    int primaryId;
};

// ISO 639 codes of the program's languages and their LANG_* values.
constexpr std::array<LanguageCode, 19> kCodes{{
    {"en", 0x09}, {"nl", 0x13}, {"fr", 0x0c}, {"de", 0x07}, {"es", 0x0a}, {"it", 0x10}, {"hr", 0x1a},
    {"tr", 0x1f}, {"da", 0x06}, {"sv", 0x1d}, {"ru", 0x19}, {"pl", 0x15}, {"zh", 0x04}, {"nb", 0x14},
    {"nn", 0x14}, {"no", 0x14}, {"ca", 0x03}, {"hu", 0x0e}, {"uk", 0x22},
}};

} // namespace

std::string messagesLocaleName(const char* lcAll, const char* lcMessages, const char* lang)
{
    // The order is the POSIX precedence; an empty variable counts as unset, so the next one is
    // tried.
    for (const char* value : {lcAll, lcMessages, lang}) {
        if (value && *value)
            return value;
    }
    return {};
}

int primaryLanguageIdFromLocaleName(std::string_view localeName)
{
    // language[_territory][.codeset][@modifier]
    const std::string_view language = localeName.substr(0, localeName.find_first_of("_.@"));
    // The codeset is already cut off, so "C.UTF-8" also ends here as English.
    if (language.empty() || language == "C" || language == "POSIX")
        return kPrimaryLanguageEnglish;
    std::string lower(language);
    // The parameter is unsigned char because std::tolower is undefined for negative values.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const LanguageCode& entry : kCodes) {
        if (entry.code == lower)
            return entry.primaryId;
    }
    // An unlisted language is reported as neutral, which keeps it apart from English.
    return kPrimaryLanguageNeutral;
}

} // namespace vandrel::i18n
