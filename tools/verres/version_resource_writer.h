// Laying out a version description as the VS_VERSIONINFO bytes that a Windows resource compiler writes for it.
#pragma once

#include "verres/version_description.h"

#include <cstddef>
#include <vector>

namespace vandrel::tools {

// The resource, byte for byte as rc.exe compiles the matching VERSIONINFO
// statement: UTF-16LE keys and texts, every node starting on a 32-bit
// boundary, lengths that end at the last byte of a node's content (padding
// between siblings counts towards the parent), a text's value length in
// characters with its terminator, the translation value's in bytes.
// Throws std::length_error when the whole would exceed the 16-bit length.
std::vector<std::byte> BuildVersionResource(const VersionDescription& description);

} // namespace vandrel::tools
