#pragma once
// Hexadecimal text as the modem reads and writes it: upper case, no leading zeros.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vandrel::tools::sim {

// "0", "C", "3E8": the way a query answers a value.
std::string formatHex(std::uint64_t value);

// True when text is one or more hexadecimal digits (either letter case).
bool isHexDigits(std::string_view text);

// The value of one or more hexadecimal digits (leading zeros allowed); empty
// when text holds anything else or the value does not fit into 32 bits.
std::optional<unsigned> parseHex(std::string_view text);

// The same for values of up to 64 bits, such as a serial number.
std::optional<std::uint64_t> parseHex64(std::string_view text);

} // namespace vandrel::tools::sim
