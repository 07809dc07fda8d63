/*
 * Builds small PE32 and ELF files as byte vectors, field by field, and moves such vectors to and
 * from disk. Both builders first work out where each part lies, then size a zeroed buffer from
 * that, and only then write headers and data, so a field that is not written reads as zero. The
 * offsets are returned with the bytes, so that a caller can damage one chosen field with the PutLe
 * functions.
 */
#include "test_images.h"

#include <QFile>

namespace vandrel::version::test {

namespace {

constexpr std::size_t kPeHeader = 0x40;
constexpr std::size_t kOptionalSize = 224;
constexpr std::size_t kFileAlignment = 0x200;
constexpr std::uint32_t kSectionRva = 0x1000;

// Integer division drops the remainder: 0x10 aligned to 0x200 gives 0x200, and a multiple stays as
// it is. The alignment must not be zero.
std::size_t AlignUp(std::size_t value, std::size_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// Goes by the string's size, so embedded zeros are copied too. The index is unchecked, so the
// buffer must already be large enough.
void PutText(Bytes& bytes, std::size_t offset, const std::string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i)
        bytes[offset + i] = std::byte(static_cast<unsigned char>(text[i]));
}

// A directory with one entry by number.
void PutDirectory(Bytes& bytes, std::size_t offset, std::uint32_t id, std::uint32_t target)
{
    // The directory header takes 16 bytes, with the count of numbered entries at 14; the count of
    // named ones at 12 stays zero. With its one entry of 8 bytes a directory is 0x18 long, the
    // step between the directories in BuildPe32.
    PutLe16(bytes, offset + 14, 1);
    PutLe32(bytes, offset + 16, id);
    PutLe32(bytes, offset + 20, target);
}

} // namespace

// at() throws when a byte lies outside the buffer. The wider writers are built on this one and so
// are checked as well.
void PutLe16(Bytes& bytes, std::size_t offset, std::uint16_t value)
{
    bytes.at(offset) = std::byte(value & 0xFF);
    bytes.at(offset + 1) = std::byte(value >> 8);
}

void PutLe32(Bytes& bytes, std::size_t offset, std::uint32_t value)
{
    PutLe16(bytes, offset, std::uint16_t(value & 0xFFFF));
    PutLe16(bytes, offset + 2, std::uint16_t(value >> 16));
}

void PutLe64(Bytes& bytes, std::size_t offset, std::uint64_t value)
{
    PutLe32(bytes, offset, std::uint32_t(value & 0xFFFFFFFFu));
    PutLe32(bytes, offset + 4, std::uint32_t(value >> 32));
}

PeImage BuildPe32(const Bytes& versionBlock, std::uint32_t resourceType)
{
    PeImage pe;
    // The headers follow each other without gaps: COFF at 0x44, optional header at 0x58, section
    // table at 0x138. Its one entry of 40 bytes ends at 0x160, before the section data at 0x200.
    pe.coffHeader = kPeHeader + 4;
    pe.optionalHeader = pe.coffHeader + 20;
    pe.sectionTable = pe.optionalHeader + kOptionalSize;
    pe.rootDirectory = kFileAlignment;
    pe.nameDirectory = pe.rootDirectory + 0x18;
    pe.languageDirectory = pe.rootDirectory + 0x30;
    pe.dataEntry = pe.rootDirectory + 0x48;
    pe.versionBlock = pe.rootDirectory + 0x58;
    const std::size_t sectionSize = versionBlock.empty() ? 0x10 : 0x58 + versionBlock.size();
    Bytes& b = pe.bytes;
    b.assign(kFileAlignment + AlignUp(sectionSize, kFileAlignment), std::byte{0});

    PutText(b, 0, "MZ");
    PutLe32(b, 0x3C, kPeHeader);
    PutText(b, kPeHeader, std::string("PE\0\0", 4));
    PutLe16(b, pe.coffHeader, 0x14C); // i386
    PutLe16(b, pe.coffHeader + 2, 1); // one section
    PutLe16(b, pe.coffHeader + 16, kOptionalSize);
    PutLe16(b, pe.coffHeader + 18, 0x0102);       // executable, 32-bit
    PutLe16(b, pe.optionalHeader, 0x10B);         // PE32
    PutLe32(b, pe.optionalHeader + 28, 0x400000); // image base
    PutLe32(b, pe.optionalHeader + 32, 0x1000);   // section alignment
    PutLe32(b, pe.optionalHeader + 36, kFileAlignment);
    PutLe32(b, pe.optionalHeader + 56, kSectionRva + 0x1000);
    PutLe32(b, pe.optionalHeader + 60, kFileAlignment);
    PutLe16(b, pe.optionalHeader + 68, 2);  // GUI
    PutLe32(b, pe.optionalHeader + 92, 16); // data directories
    PutText(b, pe.sectionTable, versionBlock.empty() ? ".data" : ".rsrc");
    PutLe32(b, pe.sectionTable + 8, std::uint32_t(sectionSize));
    PutLe32(b, pe.sectionTable + 12, kSectionRva);
    PutLe32(b, pe.sectionTable + 16, std::uint32_t(AlignUp(sectionSize, kFileAlignment)));
    PutLe32(b, pe.sectionTable + 20, kFileAlignment);
    PutLe32(b, pe.sectionTable + 36, 0x40000040); // initialised, readable
    if (versionBlock.empty())
        return pe;

    // Entry 2 of the data directories is the resource one, 8 bytes each after the 96 fixed bytes.
    // Without a block the early return leaves it zero.
    PutLe32(b, pe.optionalHeader + 96 + 2 * 8, kSectionRva);
    PutLe32(b, pe.optionalHeader + 96 + 2 * 8 + 4, std::uint32_t(sectionSize));
    // The high bit marks a target as a further directory; the language entry lacks it and so leads
    // to the data entry. Targets count from the root directory, not from the start of the file.
    PutDirectory(b, pe.rootDirectory, resourceType, 0x80000000u | 0x18);
    PutDirectory(b, pe.nameDirectory, 1, 0x80000000u | 0x30);
    PutDirectory(b, pe.languageDirectory, 0x0809, 0x48);
    // Unlike the targets above, this is an address in the loaded image: 0x1000 + 0x58 = 0x1058.
    PutLe32(b, pe.dataEntry, kSectionRva + 0x58);
    PutLe32(b, pe.dataEntry + 4, std::uint32_t(versionBlock.size()));
    std::copy(versionBlock.begin(), versionBlock.end(), b.begin() + std::ptrdiff_t(pe.versionBlock));
    return pe;
}

ElfImage BuildElf(bool is64, const Bytes& data, const std::string& sectionName)
{
    ElfImage elf;
    const std::size_t headerSize = is64 ? 64 : 52;
    elf.sectionEntrySize = is64 ? 64 : 40;
    // The length is given because the literal starts with a zero, which would otherwise end it at
    // once. The names begin at 1 and 11, the numbers passed to putSection below.
    const std::string names = std::string("\0.shstrtab\0", 11) + sectionName + '\0';
    elf.names = headerSize;
    elf.data = AlignUp(elf.names + names.size(), 4);
    elf.sectionTable = AlignUp(elf.data + data.size(), 8);
    Bytes& b = elf.bytes;
    b.assign(elf.sectionTable + 3 * elf.sectionEntrySize, std::byte{0});

    PutText(b, 0,
            "\x7F"
            "ELF");
    b[4] = std::byte(is64 ? 2 : 1);
    b[5] = std::byte(1); // little endian
    b[6] = std::byte(1);
    PutLe16(b, 16, 2); // executable
    PutLe16(b, 18, is64 ? 0x3E : 0x03);
    PutLe32(b, 20, 1);
    if (is64) {
        PutLe64(b, 0x28, elf.sectionTable);
        PutLe16(b, 0x34, 64);
        PutLe16(b, 0x3A, 64);
        PutLe16(b, 0x3C, 3);
        PutLe16(b, 0x3E, 1);
    } else {
        PutLe32(b, 0x20, std::uint32_t(elf.sectionTable));
        PutLe16(b, 0x28, 52);
        PutLe16(b, 0x2E, 40);
        PutLe16(b, 0x30, 3);
        PutLe16(b, 0x32, 1);
    }
    PutText(b, elf.names, names);
    std::copy(data.begin(), data.end(), b.begin() + std::ptrdiff_t(elf.data));

    const auto putSection = [&](std::size_t index, std::uint32_t name, std::uint32_t type, std::size_t offset,
                                std::size_t size) {
        // Section 0 is never written: ELF reserves that index for an all-zero header.
        const std::size_t at = elf.sectionTable + index * elf.sectionEntrySize;
        PutLe32(b, at, name);
        PutLe32(b, at + 4, type);
        if (is64) {
            PutLe64(b, at + 24, offset);
            PutLe64(b, at + 32, size);
        } else {
            PutLe32(b, at + 16, std::uint32_t(offset));
            PutLe32(b, at + 20, std::uint32_t(size));
        }
    };
    putSection(1, 1, 3 /* SHT_STRTAB */, elf.names, names.size());
    putSection(2, 11, 1 /* SHT_PROGBITS */, elf.data, data.size());
    return elf;
}

bool WriteBytes(const QString& path, const Bytes& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const auto written = file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    return written == qint64(bytes.size());
}

// An unreadable file and an empty one give the same empty vector, so a caller that needs content
// has to check the size.
Bytes ReadBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = file.readAll();
    const auto* begin = reinterpret_cast<const std::byte*>(all.constData());
    return Bytes(begin, begin + all.size());
}

} // namespace vandrel::version::test
