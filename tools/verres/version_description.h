// The program's version data as the build describes it once, read from the key=value file that CMake writes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vandrel::tools {

struct VersionDescription {
    // The fixed part: four 16-bit numbers each, and the flag words.
    std::array<std::uint16_t, 4> fileVersion{};
    std::array<std::uint16_t, 4> productVersion{};
    std::uint32_t fileFlagsMask = 0;
    std::uint32_t fileFlags = 0;
    std::uint32_t fileOs = 0;
    std::uint32_t fileType = 0;
    std::uint32_t fileSubtype = 0;
    // The string table's language and code page, which name its block.
    std::uint16_t language = 0;
    std::uint16_t codePage = 0;
    // The translation value's entries (language, code page); none leaves out
    // the VarFileInfo block altogether.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> translations;
    // Key and value (UTF-8) of each string, in the order they are written.
    std::vector<std::pair<std::string, std::string>> strings;
};

// Reads lines "name=value"; empty lines and lines starting with '#' are
// skipped. Names: file_version and product_version ("a.b.c.d"), file_flags_mask,
// file_flags, file_os, file_type, file_subtype (numbers, 0x for hexadecimal),
// language and code_page (the string table and the one translation entry) and
// "string.<Key>" for each string. On a malformed line, an unknown name or a
// missing language, `error` says which and the result is empty.
std::optional<VersionDescription> ParseVersionDescription(std::string_view text, std::string& error);

} // namespace vandrel::tools
