/*
 * Walks a PE image from its DOS header to its first version resource and returns the raw bytes of
 * that resource, or a Windows error code and no bytes. The headers lead to the section table, with
 * which MapRva turns image addresses into file offsets. ResourceTree then reads the directories
 * for type, name and language and the data entry below them. Offsets inside the tree count from
 * its start, while the data entry holds an image address that has to go through MapRva again. An
 * absent resource and a malformed file give different codes.
 */
#include "version/pe_version_finder.h"

#include "version/little_endian.h"
#include "version/win_error.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

namespace vandrel::version {

namespace {

constexpr std::uint64_t kDosHeaderSize = 64;
constexpr std::size_t kDosNewHeaderField = 0x3C;
constexpr std::uint64_t kCoffHeaderSize = 20;
constexpr std::uint64_t kSectionHeaderSize = 40;
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
constexpr std::uint32_t kResourceDirectoryIndex = 2;
constexpr std::uint32_t kRtVersion = 16;
constexpr std::uint32_t kHighBit = 0x80000000u;
constexpr std::uint64_t kDirectoryHeaderSize = 16;
constexpr std::uint64_t kDirectoryEntrySize = 8;
constexpr std::uint64_t kDataEntrySize = 16;
// A resource directory holds at most 2 x 65535 entries.
constexpr std::uint64_t kMaxEntryBytes = std::uint64_t(2) * 65535 * kDirectoryEntrySize;
constexpr std::uint64_t kMaxSectionTableBytes = 65535 * kSectionHeaderSize;

struct Section {
    std::uint32_t virtualAddress = 0;
    std::uint32_t mappedSize = 0; // the part backed by bytes of the file
    std::uint32_t rawOffset = 0;
};

// The name is a numeric id unless its high bit is set, which marks a string name. The target is an
// offset in the tree whose high bit tells a subdirectory from a data entry.
struct DirectoryEntry {
    std::uint32_t name = 0;
    std::uint32_t target = 0;
};

VersionResource Failure(std::uint32_t error)
{
    return VersionResource{error, {}};
}

// The file offset of `size` bytes at `rva`, when they all lie in the file
// part of one section.
std::optional<std::uint64_t> MapRva(const std::vector<Section>& sections, std::uint32_t rva, std::uint64_t size)
{
    // A section answers only for ranges that its file bytes cover completely. With virtualAddress
    // 0x4000, mappedSize 0x200 and rawOffset 0x1000, rva 0x4010 gives file offset 0x1010 for a
    // size of up to 0x1F0.
    for (const Section& s : sections) {
        if (rva < s.virtualAddress)
            continue;
        const std::uint64_t into = std::uint64_t(rva) - s.virtualAddress;
        if (into < s.mappedSize && size <= s.mappedSize - into)
            return std::uint64_t(s.rawOffset) + into;
    }
    return std::nullopt;
}

// The resource tree: its offsets are relative to the start of the resource
// directory and may not leave the section holding it.
class ResourceTree {
public:
    ResourceTree(ImageFile& file, std::uint64_t base, std::uint64_t size) : file_(file), base_(base), size_(size) {}

    std::optional<std::vector<std::byte>> read(std::uint64_t offset, std::uint64_t count, std::uint64_t cap)
    {
        // The file's own check would let a damaged offset read on into whatever follows the
        // section, so the tree's limit is tested first. Comparing offset before subtracting keeps
        // the difference from wrapping.
        if (offset > size_ || count > size_ - offset)
            return std::nullopt;
        return file_.read(base_ + offset, count, cap);
    }

    std::optional<std::vector<DirectoryEntry>> directory(std::uint32_t offset)
    {
        const auto header = read(offset, kDirectoryHeaderSize, kDirectoryHeaderSize);
        if (!header)
            return std::nullopt;
        // Entries with string names are counted at 12 and those with ids at 14. Both lists are
        // stored back to back, so one sum covers them: counts of 1 and 2 mean 24 bytes after the
        // 16-byte header.
        const std::uint64_t count = std::uint64_t(ReadLe16(*header, 12)) + ReadLe16(*header, 14);
        const auto raw = read(std::uint64_t(offset) + kDirectoryHeaderSize, count * kDirectoryEntrySize,
                              kMaxEntryBytes);
        if (!raw)
            return std::nullopt;
        std::vector<DirectoryEntry> entries(count);
        for (std::size_t i = 0; i < count; ++i)
            entries[i] = {ReadLe32(*raw, i * kDirectoryEntrySize), ReadLe32(*raw, i * kDirectoryEntrySize + 4)};
        return entries;
    }

private:
    ImageFile& file_;
    std::uint64_t base_;
    std::uint64_t size_;
};

bool IsSubdirectory(const DirectoryEntry& entry)
{
    return (entry.target & kHighBit) != 0;
}

std::uint32_t SubdirectoryOffset(const DirectoryEntry& entry)
{
    return entry.target & ~kHighBit;
}

std::optional<std::vector<Section>> ReadSections(ImageFile& file, std::uint64_t offset, std::uint16_t count)
{
    const auto raw = file.read(offset, count * kSectionHeaderSize, kMaxSectionTableBytes);
    if (!raw)
        return std::nullopt;
    std::vector<Section> sections;
    for (std::size_t i = 0; i < count; ++i) {
        // Of each 40-byte header, four fields matter here: virtual size at 8, virtual address at
        // 12, raw size at 16 and raw offset at 20.
        const std::size_t at = i * kSectionHeaderSize;
        const std::uint32_t virtualSize = ReadLe32(*raw, at + 8);
        const std::uint32_t rawSize = ReadLe32(*raw, at + 16);
        // Bytes past the virtual size are file padding, those past the raw
        // size exist only in memory (zeros): neither holds resource data.
        const std::uint32_t mapped = virtualSize != 0 ? std::min(virtualSize, rawSize) : rawSize;
        sections.push_back({ReadLe32(*raw, at + 12), mapped, ReadLe32(*raw, at + 20)});
    }
    return sections;
}

} // namespace

VersionResource FindPeVersionResource(ImageFile& file)
{
    const auto dos = file.read(0, kDosHeaderSize, kDosHeaderSize);
    if (!dos)
        return Failure(kErrorBadExeFormat);
    // The offset comes straight from the file and may be any 32-bit value; holding it in 64 bits
    // keeps the sums below from wrapping, and read() refuses what lies outside the file.
    const std::uint64_t peOffset = ReadLe32(*dos, kDosNewHeaderField);
    const auto coff = file.read(peOffset, 4 + kCoffHeaderSize, 4 + kCoffHeaderSize);
    if (!coff || ReadLe32(*coff, 0) != 0x00004550u) // "PE\0\0"
        return Failure(kErrorBadExeFormat);
    const std::uint16_t sectionCount = ReadLe16(*coff, 4 + 2);
    const std::uint16_t optionalSize = ReadLe16(*coff, 4 + 16);
    const std::uint64_t optionalOffset = peOffset + 4 + kCoffHeaderSize;
    // The size field has 16 bits, so the cap of 0xFFFF cannot refuse it; only the end of the file
    // can. The magic read next needs at least 2 bytes.
    const auto optional = file.read(optionalOffset, optionalSize, 0xFFFF);
    if (!optional || optionalSize < 2)
        return Failure(kErrorBadExeFormat);

    // Position of the directory count, which the wider fields of PE32+ push 16 bytes further on.
    std::size_t countField = 0;
    const std::uint16_t magic = ReadLe16(*optional, 0);
    if (magic == kPe32Magic)
        countField = 92;
    else if (magic == kPe32PlusMagic)
        countField = 108;
    else
        return Failure(kErrorBadExeFormat);
    // Skips the 4-byte count and the two 8-byte directories before the resource one: 92 + 4 + 16 =
    // 112 for PE32, and 128 for PE32+.
    const std::size_t directoryField = countField + 4 + std::size_t(kResourceDirectoryIndex) * 8;
    if (optional->size() < countField + 4)
        return Failure(kErrorBadExeFormat);
    // An image may declare fewer than three directories, so this counts as having no resources
    // rather than as damage.
    if (ReadLe32(*optional, countField) <= kResourceDirectoryIndex || optional->size() < directoryField + 8)
        return Failure(kErrorResourceDataNotFound);
    const std::uint32_t resourceRva = ReadLe32(*optional, directoryField);
    if (resourceRva == 0 || ReadLe32(*optional, directoryField + 4) == 0)
        return Failure(kErrorResourceDataNotFound);

    // The section table follows the optional header at its declared size, which need not be the
    // usual one for its magic.
    const auto sections = ReadSections(file, optionalOffset + optionalSize, sectionCount);
    if (!sections)
        return Failure(kErrorBadExeFormat);
    // Asking for 16 bytes makes sure that at least the header of the root directory is backed by
    // the file.
    const auto treeStart = MapRva(*sections, resourceRva, kDirectoryHeaderSize);
    if (!treeStart)
        return Failure(kErrorBadExeFormat);
    // The tree may use the rest of the section that holds its start.
    std::uint64_t treeSize = 0;
    for (const Section& s : *sections) {
        if (resourceRva >= s.virtualAddress && resourceRva - s.virtualAddress < s.mappedSize)
            treeSize = s.mappedSize - (resourceRva - s.virtualAddress);
    }
    ResourceTree tree(file, *treeStart, treeSize);

    const auto types = tree.directory(0);
    if (!types)
        return Failure(kErrorBadExeFormat);
    // Entries with string names are passed over, since their name field is no id to compare with
    // 16.
    const auto version = std::find_if(types->begin(), types->end(), [](const DirectoryEntry& e) {
        return (e.name & kHighBit) == 0 && e.name == kRtVersion;
    });
    if (version == types->end())
        return Failure(kErrorResourceTypeNotFound);
    if (!IsSubdirectory(*version))
        return Failure(kErrorBadExeFormat);

    const auto names = tree.directory(SubdirectoryOffset(*version));
    if (!names)
        return Failure(kErrorBadExeFormat);
    if (names->empty())
        return Failure(kErrorResourceNameNotFound);
    if (!IsSubdirectory(names->front()))
        return Failure(kErrorBadExeFormat);

    const auto languages = tree.directory(SubdirectoryOffset(names->front()));
    if (!languages)
        return Failure(kErrorBadExeFormat);
    if (languages->empty())
        return Failure(kErrorResourceLangNotFound);
    // Below the language level only a data entry may follow; a third
    // subdirectory is a damaged (or looping) tree.
    if (IsSubdirectory(languages->front()))
        return Failure(kErrorBadExeFormat);

    // The high bit was found clear just above, so the target is usable as an offset without
    // masking.
    const auto dataEntry = tree.read(languages->front().target, kDataEntrySize, kDataEntrySize);
    if (!dataEntry)
        return Failure(kErrorBadExeFormat);
    // This address is relative to the image, not to the tree, and may lie in another section than
    // the directories do.
    const std::uint32_t dataRva = ReadLe32(*dataEntry, 0);
    const std::uint32_t dataSize = ReadLe32(*dataEntry, 4);
    // Refusing a size of zero keeps a successful result from being empty, which
    // FileVersionInfoSize could not tell from its failure value of 0.
    if (dataSize == 0 || dataSize > kMaxVersionResourceSize)
        return Failure(kErrorBadExeFormat);
    const auto dataOffset = MapRva(*sections, dataRva, dataSize);
    if (!dataOffset)
        return Failure(kErrorBadExeFormat);
    auto bytes = file.read(*dataOffset, dataSize, kMaxVersionResourceSize);
    if (!bytes)
        return Failure(kErrorBadExeFormat);
    return VersionResource{kErrorSuccess, std::move(*bytes)};
}

} // namespace vandrel::version
