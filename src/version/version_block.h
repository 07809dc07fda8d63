// Looking up a value in a VS_VERSIONINFO block the way VerQueryValue does, trusting none of the block's lengths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vandrel::version {

// Where a value lies in the block.
struct VersionValue {
    std::size_t offset = 0; // from the start of the block
    // Characters for a text value (its terminator included, as the resource
    // compiler counts it), bytes otherwise; never reaches past its node.
    std::uint32_t length = 0;
    bool isText = false;
};

// True when the block starts with a "VS_VERSION_INFO" node that fits in it.
bool IsVersionBlock(std::span<const std::byte> block);

// `subBlock` is a path of keys separated by backslashes: "\" names the fixed
// part, "\VarFileInfo\Translation" the translation value,
// "\StringFileInfo\080904E4\FileVersion" a string. Keys match without regard
// to letter case, as on Windows. Empty when the path is not in the block, the
// value is empty, or the block is damaged on the way to it.
std::optional<VersionValue> FindVersionValue(std::span<const std::byte> block, std::string_view subBlock);

} // namespace vandrel::version
