// Fetching the raw VS_VERSIONINFO block out of an executable file, a Windows PE or one of our ELF builds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vandrel::version {

// The section in which our ELF builds carry the version resource.
inline constexpr char kElfVersionSection[] = ".vandrel_version";

// A version resource is at most 64 KiB (its length is a 16-bit field); the cap
// leaves room for padding and refuses anything absurd.
inline constexpr std::uint64_t kMaxVersionResourceSize = 1u << 20;

// The outcome of a search: the block, or the Windows error code that
// GetFileVersionInfoSize would leave (0 only with a block).
struct VersionResource {
    std::uint32_t error = 0;
    std::vector<std::byte> bytes;
};

// Opens `fileName` (UTF-8), tells PE from ELF by its first bytes and returns
// the version block. A file of neither kind, a damaged file and a block that
// is no VS_VERSIONINFO give ERROR_BAD_EXE_FORMAT; a file without a resource
// gives ERROR_RESOURCE_DATA_NOT_FOUND or ERROR_RESOURCE_TYPE_NOT_FOUND.
VersionResource ReadVersionResource(const std::string& fileName);

} // namespace vandrel::version
