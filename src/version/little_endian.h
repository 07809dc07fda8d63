// Reading little-endian integers out of a byte buffer whose bounds the caller has already checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vandrel::version {

inline std::uint16_t ReadLe16(std::span<const std::byte> bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(std::to_integer<unsigned>(bytes[offset]) |
                                      (std::to_integer<unsigned>(bytes[offset + 1]) << 8));
}

inline std::uint32_t ReadLe32(std::span<const std::byte> bytes, std::size_t offset)
{
    return std::uint32_t(ReadLe16(bytes, offset)) | (std::uint32_t(ReadLe16(bytes, offset + 2)) << 16);
}

inline std::uint64_t ReadLe64(std::span<const std::byte> bytes, std::size_t offset)
{
    return std::uint64_t(ReadLe32(bytes, offset)) | (std::uint64_t(ReadLe32(bytes, offset + 4)) << 32);
}

} // namespace vandrel::version
