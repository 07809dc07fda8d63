// Names of the common language identifiers, as VerLanguageName gives them on an English Windows, for the portable
// reader.
#pragma once

#include <cstdint>
#include <string>

namespace vandrel::version {

// The name of `language` (e.g. "English (United Kingdom)" for 0x0809,
// "Language Neutral" for 0). An identifier this table does not know is named
// "Unknown language (0x....)" with its hexadecimal value, rather than being
// passed off as some other language.
std::string LanguageName(std::uint32_t language);

} // namespace vandrel::version
