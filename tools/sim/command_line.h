#pragma once
// One line typed in command mode: its command and value, and how it may be written down.

#include <optional>
#include <string>
#include <string_view>

namespace vandrel::tools::sim {

struct CommandLine {
    std::string name;  // the two characters after "AT", upper case; empty for a bare "AT"
    std::string value; // the rest, upper case; empty for a query or an action
};

// Reads a line (without its CR) the way the module does: letter case does not
// matter and spaces are ignored. Empty when the line is neither a bare "AT"
// nor "AT" followed by a two-character command.
std::optional<CommandLine> parseCommandLine(std::string_view raw);

// The line as a record may show it: control and non-ASCII bytes as \xNN, and
// the value of a key command replaced by a marker that tells only its length,
// so that no digit of a network key ever leaves the modem.
std::string recordableText(std::string_view raw);

// Bytes as a record shows them: control and non-ASCII bytes, and the
// backslash itself, as \xNN, so that a reader can always turn them back.
std::string escapedBytes(std::string_view bytes);

// What a record shows in place of a key value of `count` characters (spaces
// not counted): "<32 hex digits hidden>", or "<N characters hidden>" when
// they are not all hexadecimal digits.
std::string hiddenValueMarker(std::size_t count, bool allHexDigits);

} // namespace vandrel::tools::sim
