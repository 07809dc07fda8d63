/*
 * Turns a language identifier into an English display name by scanning a small fixed table. An
 * identifier without a row gets a text built from its hexadecimal value, so the result is never
 * empty.
 */
#include "version/language_names.h"

#include <array>
#include <cstdio>
#include <utility>

namespace vandrel::version {

namespace {

// The scan does not depend on the order of rows. The array size must be raised with each added
// row, or the initializer no longer compiles.
constexpr std::array<std::pair<std::uint32_t, const char*>, 20> kNames{{
    {0x0000, "Language Neutral"},
    {0x0405, "Czech (Czech Republic)"},
    {0x0406, "Danish (Denmark)"},
    {0x0407, "German (Germany)"},
    {0x0409, "English (United States)"},
    {0x040B, "Finnish (Finland)"},
    {0x040C, "French (France)"},
    {0x040E, "Hungarian (Hungary)"},
    {0x0410, "Italian (Italy)"},
    {0x0413, "Dutch (Netherlands)"},
    {0x0414, "Norwegian Bokm\xC3\xA5l (Norway)"},
    {0x0415, "Polish (Poland)"},
    {0x0416, "Portuguese (Brazil)"},
    {0x0419, "Russian (Russia)"},
    {0x041A, "Croatian (Croatia)"},
    {0x041D, "Swedish (Sweden)"},
    {0x041F, "Turkish (Turkey)"},
    {0x0422, "Ukrainian (Ukraine)"},
    {0x0809, "English (United Kingdom)"},
    {0x0C0A, "Spanish (Spain, International Sort)"},
}};

} // namespace

std::string LanguageName(std::uint32_t language)
{
    for (const auto& [id, name] : kNames) {
        if (id == language)
            return name;
    }
    // The longest text has eight hexadecimal digits and takes 30 bytes with its terminator; 0x7 is
    // padded to 0x0007.
    char text[40];
    std::snprintf(text, sizeof text, "Unknown language (0x%04X)", static_cast<unsigned>(language));
    return text;
}

} // namespace vandrel::version
