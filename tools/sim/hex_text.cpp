/*
 * Converts between numbers and hexadecimal text, with both parsers refusing a value that is too
 * large instead of cutting it off.
 */
#include "hex_text.h"

#include <algorithm>
#include <cstdint>

namespace vandrel::tools::sim {

namespace {

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

std::string formatHex(std::uint64_t value)
{
    std::string text;
    // The body runs at least once, so 0 gives "0". Digits come out lowest first and go in at the
    // front: 1000 yields 8, then E, then 3, read as "3E8".
    do {
        text.insert(text.begin(), "0123456789ABCDEF"[value % 16]);
        value /= 16;
    } while (value != 0);
    return text;
}

bool isHexDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return hexDigitValue(c) >= 0; });
}

std::optional<std::uint64_t> parseHex64(std::string_view text)
{
    if (!isHexDigits(text))
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        // Above this limit, multiplying by 16 would wrap around. Leading zeros keep the value at
        // 0, so they may run past 16 digits.
        if (value > UINT64_MAX / 16)
            return std::nullopt;
        value = value * 16 + static_cast<unsigned>(hexDigitValue(c));
    }
    return value;
}

std::optional<unsigned> parseHex(std::string_view text)
{
    const std::optional<std::uint64_t> value = parseHex64(text);
    if (!value || *value > UINT32_MAX)
        return std::nullopt;
    return static_cast<unsigned>(*value);
}

} // namespace vandrel::tools::sim
