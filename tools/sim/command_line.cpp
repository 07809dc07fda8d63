#include "command_line.h"

#include "hex_text.h"

#include <cctype>
#include <cstdio>

namespace vandrel::tools::sim {

namespace {

std::string withoutSpaces(std::string_view text)
{
    std::string result;
    for (char c : text)
        if (c != ' ')
            result += c;
    return result;
}

// Where the value starts in the raw line: after the fourth character that is
// not a space ("AT" and the two letters of the command).
std::size_t valueStart(std::string_view raw)
{
    int seen = 0;
    for (std::size_t i = 0; i < raw.size(); ++i)
        if (raw[i] != ' ' && ++seen == 4)
            return i + 1;
    return raw.size();
}

} // namespace

std::optional<CommandLine> parseCommandLine(std::string_view raw)
{
    std::string text = withoutSpaces(raw);
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (text.size() == 2 && text == "AT")
        return CommandLine{};
    if (text.size() < 4 || !text.starts_with("AT"))
        return std::nullopt;
    return CommandLine{text.substr(2, 2), text.substr(4)};
}

std::string escapedBytes(std::string_view bytes)
{
    std::string result;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F || c == '\\') {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", byte);
            result += code;
        } else {
            result += c;
        }
    }
    return result;
}

std::string hiddenValueMarker(std::size_t count, bool allHexDigits)
{
    // Appended piece by piece: GCC 12 at -O3 takes "<" + std::string for an
    // overlapping copy and -Werror=restrict stops the build.
    std::string marker = "<";
    marker += std::to_string(count);
    marker += allHexDigits ? " hex digits hidden>" : " characters hidden>";
    return marker;
}

std::string recordableText(std::string_view raw)
{
    const std::optional<CommandLine> command = parseCommandLine(raw);
    if (!command || command->name != "KY")
        return escapedBytes(raw);
    const std::size_t start = valueStart(raw);
    const std::string value = withoutSpaces(raw.substr(start));
    std::string text = escapedBytes(raw.substr(0, start));
    if (!value.empty())
        text += hiddenValueMarker(value.size(), isHexDigits(value));
    return text;
}

} // namespace vandrel::tools::sim
