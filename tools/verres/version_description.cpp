/*
 * Turns the text of a version description into a VersionDescription in one pass over its lines.
 * Each line is cut at its first '=', the name selects a field, and a parser checks the value
 * before it counts. The first unusable line ends the reading with its number in `error`. Language
 * and code page wait in optionals until the end, because only these two must be given; the other
 * fields keep their defaults when absent.
 */
#include "verres/version_description.h"

#include <charconv>
#include <limits>

namespace vandrel::tools {

namespace {

// The whole text must be a number: from_chars() takes no sign or blank, and leftover characters
// are refused. "010" is decimal 10, and a bare "0x" fails because it is read as a decimal 0
// followed by an 'x'.
std::optional<std::uint32_t> ParseNumber(std::string_view text, std::uint32_t maximum)
{
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size() || text.empty() || value > maximum)
        return std::nullopt;
    return value;
}

// Needs exactly four parts. The last one takes all that remains, so "1.2.3.4.5" fails on "4.5",
// and "1.2.3" fails for want of a third dot.
std::optional<std::array<std::uint16_t, 4>> ParseVersion(std::string_view text)
{
    std::array<std::uint16_t, 4> parts{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::size_t dot = i + 1 < parts.size() ? text.find('.') : text.size();
        if (dot == std::string_view::npos)
            return std::nullopt;
        const auto number = ParseNumber(text.substr(0, dot), 0xFFFF);
        if (!number)
            return std::nullopt;
        parts[i] = static_cast<std::uint16_t>(*number);
        // In the last round dot is the text's size, and removing one character more than there are
        // would be undefined.
        text.remove_prefix(std::min(dot + 1, text.size()));
    }
    return parts;
}

bool HasControlCharacter(std::string_view text)
{
    for (const char c : text) {
        // Without the cast, bytes of UTF-8 sequences would be negative where char is signed, and
        // would count as control characters.
        if (static_cast<unsigned char>(c) < 0x20)
            return true;
    }
    return false;
}

} // namespace

std::optional<VersionDescription> ParseVersionDescription(std::string_view text, std::string& error)
{
    VersionDescription description;
    std::optional<std::uint32_t> language;
    std::optional<std::uint32_t> codePage;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t newline = text.find('\n');
        // With no newline left, substr() takes the rest, so the last line needs no line end.
        std::string_view line = text.substr(0, newline);
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;

        const std::size_t equals = line.find('=');
        const std::string_view name = line.substr(0, equals);
        const std::string_view value = equals == std::string_view::npos ? std::string_view() : line.substr(equals + 1);
        // The setters below can only turn ok to false, so a control character found here still
        // rejects the line whatever the value parses to.
        bool ok = equals != std::string_view::npos && !HasControlCharacter(value);
        const auto setNumber = [&](std::uint32_t& field) {
            const auto number = ParseNumber(value, std::numeric_limits<std::uint32_t>::max());
            ok = ok && number;
            field = number.value_or(0);
        };
        const auto setVersion = [&](std::array<std::uint16_t, 4>& field) {
            const auto version = ParseVersion(value);
            ok = ok && version;
            field = version.value_or(field);
        };
        // A repeated name overwrites the earlier value, but every "string." line adds an entry,
        // even for a key already there. The prefix is 7 characters long, so the size test refuses
        // an empty key.
        if (name == "file_version")
            setVersion(description.fileVersion);
        else if (name == "product_version")
            setVersion(description.productVersion);
        else if (name == "file_flags_mask")
            setNumber(description.fileFlagsMask);
        else if (name == "file_flags")
            setNumber(description.fileFlags);
        else if (name == "file_os")
            setNumber(description.fileOs);
        else if (name == "file_type")
            setNumber(description.fileType);
        else if (name == "file_subtype")
            setNumber(description.fileSubtype);
        else if (name == "language")
            ok = ok && (language = ParseNumber(value, 0xFFFF));
        else if (name == "code_page")
            ok = ok && (codePage = ParseNumber(value, 0xFFFF));
        else if (name.starts_with("string.") && name.size() > 7)
            description.strings.emplace_back(std::string(name.substr(7)), std::string(value));
        else
            ok = false;
        if (!ok) {
            error = "line " + std::to_string(lineNumber) + ": cannot use \"" + std::string(line) + "\"";
            return std::nullopt;
        }
    }
    // Tests whether the values were given, not what they are: "language=0" passes.
    if (!language || !codePage) {
        error = "the language and the code page are missing";
        return std::nullopt;
    }
    description.language = static_cast<std::uint16_t>(*language);
    description.codePage = static_cast<std::uint16_t>(*codePage);
    description.translations = {{description.language, description.codePage}};
    return description;
}

} // namespace vandrel::tools
