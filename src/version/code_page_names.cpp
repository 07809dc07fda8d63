/*
 * Turns a code page number into its display text by a linear search of a small constant table,
 * after mapping the two numbers for the system's own code page to UTF-8.
 */
#include "version/code_page_names.h"

#include <array>
#include <utility>

namespace vandrel::version {

namespace {

constexpr std::uint32_t kAnsiCodePage = 0;
constexpr std::uint32_t kThreadAnsiCodePage = 3;
constexpr std::uint32_t kUtf8 = 65001;

// Each text pads its number to six columns, so that the descriptions line up; a new entry also
// needs the array's size raised.
constexpr std::array<std::pair<std::uint32_t, const char*>, 13> kNames{{
    {437, "437   (OEM - United States)"},
    {850, "850   (OEM - Multilingual Latin I)"},
    {852, "852   (OEM - Latin II)"},
    {866, "866   (OEM - Russian)"},
    {936, "936   (ANSI/OEM - Simplified Chinese GBK)"},
    {1250, "1250  (ANSI - Central Europe)"},
    {1251, "1251  (ANSI - Cyrillic)"},
    {1252, "1252  (ANSI - Latin I)"},
    {1253, "1253  (ANSI - Greek)"},
    {1254, "1254  (ANSI - Turkish)"},
    {1257, "1257  (ANSI - Baltic)"},
    {65000, "65000 (UTF-7)"},
    {kUtf8, "65001 (UTF-8)"},
}};

} // namespace

std::optional<std::string> CodePageName(std::uint32_t codePage)
{
    // Both take the UTF-8 entry whole, so 0 gives "65001 (UTF-8)".
    if (codePage == kAnsiCodePage || codePage == kThreadAnsiCodePage)
        codePage = kUtf8;
    for (const auto& [number, name] : kNames) {
        if (number == codePage)
            return std::string(name);
    }
    return std::nullopt;
}

} // namespace vandrel::version
