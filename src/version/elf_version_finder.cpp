/*
 * Finds the version section of an ELF file and returns its bytes, or an error code with no bytes.
 * The identification bytes choose a 32- or 64-bit layout, the file header then leads to the
 * section table and its name table, and the sections are tried in order until a name matches. A
 * read that fails at any of these steps ends the search as a bad format. A file without a section
 * table, or without the wanted section, is reported as having no resource data instead.
 */
#include "version/elf_version_finder.h"

#include "version/little_endian.h"
#include "version/win_error.h"

#include <cstring>
#include <optional>
#include <span>
#include <string_view>

namespace vandrel::version {

namespace {

constexpr std::uint64_t kIdentSize = 16;
constexpr std::uint8_t kClass32 = 1;
constexpr std::uint8_t kClass64 = 2;
constexpr std::uint8_t kLittleEndian = 1;
constexpr std::uint32_t kSectionNoBits = 8;
constexpr std::uint16_t kExtendedIndex = 0xFFFF;
// Real section tables and name tables are a few kilobytes.
constexpr std::uint64_t kMaxSectionTableBytes = 16u << 20;
constexpr std::uint64_t kMaxNameTableBytes = 1u << 20;

// Where the fields of the file header and of one section header lie, which
// differs between the 32- and the 64-bit layout.
struct Layout {
    std::uint64_t headerSize;
    std::size_t shoff, shentsize, shnum, shstrndx;
    std::uint64_t sectionSize;
    std::size_t name, type, offset, size, link;
    bool wide; // addresses and sizes are 64-bit
};

constexpr Layout kElf32{52, 0x20, 0x2E, 0x30, 0x32, 40, 0, 4, 16, 20, 24, false};
constexpr Layout kElf64{64, 0x28, 0x3A, 0x3C, 0x3E, 64, 0, 4, 24, 32, 40, true};

// The fields that the search needs, with 32-bit offsets and sizes widened, so that code after the
// parsing need not care about the layout.
struct SectionHeader {
    std::uint32_t name = 0;
    std::uint32_t type = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint32_t link = 0;
};

VersionResource Failure(std::uint32_t error)
{
    return VersionResource{error, {}};
}

std::uint64_t ReadWord(const Layout& layout, std::span<const std::byte> bytes, std::size_t offset)
{
    return layout.wide ? ReadLe64(bytes, offset) : ReadLe32(bytes, offset);
}

SectionHeader ParseSection(const Layout& layout, std::span<const std::byte> bytes)
{
    return SectionHeader{ReadLe32(bytes, layout.name), ReadLe32(bytes, layout.type),
                         ReadWord(layout, bytes, layout.offset), ReadWord(layout, bytes, layout.size),
                         ReadLe32(bytes, layout.link)};
}

std::optional<std::vector<std::byte>> SectionBytes(ImageFile& file, const SectionHeader& section, std::uint64_t cap)
{
    // Such a section occupies no bytes in the file, so its offset and size describe nothing that
    // could be read.
    if (section.type == kSectionNoBits)
        return std::nullopt;
    return file.read(section.offset, section.size, cap);
}

// True when the NUL-terminated name at `offset` in the name table is `wanted`.
bool NameIs(std::span<const std::byte> names, std::uint32_t offset, std::string_view wanted)
{
    // The name needs one byte more than its length, for the NUL: a name of 5 characters at offset
    // 4 fits a table of 10 bytes but not one of 9. Subtracting only after the offset check keeps
    // the difference from wrapping round.
    if (offset >= names.size() || names.size() - offset <= wanted.size())
        return false;
    return std::memcmp(names.data() + offset, wanted.data(), wanted.size()) == 0 &&
        names[offset + wanted.size()] == std::byte{0};
}

} // namespace

VersionResource FindElfVersionResource(ImageFile& file)
{
    const auto ident = file.read(0, kIdentSize, kIdentSize);
    if (!ident)
        return Failure(kErrorBadExeFormat);
    // Class and byte order are settled first, because the header's size and field positions depend
    // on the class and the readers take little-endian values.
    const auto elfClass = std::to_integer<std::uint8_t>((*ident)[4]);
    if (std::to_integer<std::uint8_t>((*ident)[5]) != kLittleEndian || (elfClass != kClass32 && elfClass != kClass64))
        return Failure(kErrorBadExeFormat);
    const Layout& layout = elfClass == kClass64 ? kElf64 : kElf32;

    const auto header = file.read(0, layout.headerSize, layout.headerSize);
    if (!header)
        return Failure(kErrorBadExeFormat);
    const std::uint64_t tableOffset = ReadWord(layout, *header, layout.shoff);
    const std::uint64_t entrySize = ReadLe16(*header, layout.shentsize);
    std::uint64_t count = ReadLe16(*header, layout.shnum);
    std::uint64_t namesIndex = ReadLe16(*header, layout.shstrndx);
    if (tableOffset == 0)
        return Failure(kErrorResourceDataNotFound); // section headers stripped
    // Larger entries are accepted and their extra bytes skipped; smaller ones could not hold the
    // fields. This also keeps the division by the entry size below from dividing by zero.
    if (entrySize < layout.sectionSize)
        return Failure(kErrorBadExeFormat);

    // With many sections the real count and name table index live in the
    // first section header.
    if (count == 0 || namesIndex == kExtendedIndex) {
        const auto first = file.read(tableOffset, layout.sectionSize, layout.sectionSize);
        if (!first)
            return Failure(kErrorBadExeFormat);
        // Each value is replaced only if the file header marks it as moved: a count of 0 is taken
        // from the size field, an index of 0xFFFF from the link field.
        const SectionHeader zero = ParseSection(layout, *first);
        if (count == 0)
            count = zero.size;
        if (namesIndex == kExtendedIndex)
            namesIndex = zero.link;
    }
    // Dividing the limit avoids an overflow in count * entrySize: with entries of 64 bytes, at
    // most 262144 sections pass. The index check keeps the name table's lookup inside the table.
    if (count == 0 || count > kMaxSectionTableBytes / entrySize || namesIndex >= count)
        return Failure(kErrorBadExeFormat);
    const auto table = file.read(tableOffset, count * entrySize, kMaxSectionTableBytes);
    if (!table)
        return Failure(kErrorBadExeFormat);
    const auto sectionAt = [&](std::uint64_t index) {
        // Steps by the file's entry size but parses only the layout's part of each entry.
        return ParseSection(layout, std::span<const std::byte>(*table).subspan(index * entrySize, layout.sectionSize));
    };

    const auto names = SectionBytes(file, sectionAt(namesIndex), kMaxNameTableBytes);
    if (!names)
        return Failure(kErrorBadExeFormat);
    for (std::uint64_t i = 0; i < count; ++i) {
        const SectionHeader section = sectionAt(i);
        if (!NameIs(*names, section.name, kElfVersionSection))
            continue;
        // A section that is present but empty counts as malformed, not as absent.
        if (section.size == 0)
            return Failure(kErrorBadExeFormat);
        auto bytes = SectionBytes(file, section, kMaxVersionResourceSize);
        if (!bytes)
            return Failure(kErrorBadExeFormat);
        // The first section of that name decides; later ones are not looked at.
        return VersionResource{kErrorSuccess, std::move(*bytes)};
    }
    return Failure(kErrorResourceDataNotFound);
}

} // namespace vandrel::version
