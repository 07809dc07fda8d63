// Small PE and ELF files made in memory, and ways to spoil them, for the version reader's tests.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vandrel::version::test {

using Bytes = std::vector<std::byte>;

void PutLe16(Bytes& bytes, std::size_t offset, std::uint16_t value);
void PutLe32(Bytes& bytes, std::size_t offset, std::uint32_t value);
void PutLe64(Bytes& bytes, std::size_t offset, std::uint64_t value);

// A minimal PE32 file with one ".rsrc" section holding the tree
// RT_VERSION / 1 / language 0x0809 / data entry / block, and the file offsets
// of its parts for the tests that damage them.
struct PeImage {
    Bytes bytes;
    std::size_t coffHeader = 0; // after "PE\0\0"
    std::size_t optionalHeader = 0;
    std::size_t sectionTable = 0;
    std::size_t rootDirectory = 0; // start of the resource tree
    std::size_t nameDirectory = 0;
    std::size_t languageDirectory = 0;
    std::size_t dataEntry = 0;
    std::size_t versionBlock = 0;
};

// With `versionBlock` empty the file has a section but no resource directory;
// `resourceType` other than 16 puts the data under that type instead.
PeImage BuildPe32(const Bytes& versionBlock, std::uint32_t resourceType = 16);

// A minimal little-endian ELF file with the sections "", ".shstrtab" and
// `sectionName` (holding `data`), and the offsets of its parts.
struct ElfImage {
    Bytes bytes;
    std::size_t sectionTable = 0;
    std::size_t sectionEntrySize = 0;
    std::size_t names = 0;
    std::size_t data = 0;
};

ElfImage BuildElf(bool is64, const Bytes& data, const std::string& sectionName = ".vandrel_version");

// Writes `bytes` to `path`, replacing the file; false on failure.
bool WriteBytes(const QString& path, const Bytes& bytes);
Bytes ReadBytes(const QString& path);

} // namespace vandrel::version::test
