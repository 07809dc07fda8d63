// One entry of a version resource's translation value: a language and the code page of its strings.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vandrel::version {

// The layout of the entry as stored: two little-endian 16-bit words.
struct TLangAndCP {
    std::uint16_t WLanguage = 0; // such as 0x0809
    std::uint16_t WCodePage = 0; // such as 0x04E4, that is 1252
};
using PLangAndCP = const TLangAndCP*;

static_assert(sizeof(TLangAndCP) == 4);

// Decodes the entry at `entry`, which need not be aligned.
inline TLangAndCP ReadLangAndCP(const void* entry)
{
    const auto* bytes = static_cast<const unsigned char*>(entry);
    return TLangAndCP{static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)),
                      static_cast<std::uint16_t>(bytes[2] | (bytes[3] << 8))};
}

} // namespace vandrel::version
