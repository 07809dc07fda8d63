/*
 * Builds the version resource as a tree of nodes in one growing buffer. begin() writes a node's
 * header with a length of zero and returns its offset; the content follows, and end() patches the
 * length in at that offset. A parent must therefore be ended after its children. The root holds
 * the fixed numbers, then the string block, then the translations if there are any. Offsets are
 * used because pointers would not survive the buffer's growth.
 */
#include "verres/version_resource_writer.h"

#include "version/utf16.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string_view>

namespace vandrel::tools {

namespace {

constexpr std::uint16_t kBinaryType = 0;
constexpr std::uint16_t kTextType = 1;
constexpr std::uint32_t kFixedSignature = 0xFEEF04BD;
constexpr std::uint32_t kFixedStructVersion = 0x00010000;
// Thirteen 32-bit words, 52 bytes: this must match the number of u32() calls in WriteFixedInfo().
constexpr std::uint16_t kFixedInfoSize = 13 * 4;

// Numbers are split by shifting, low byte first, so the result does not depend on the host's byte
// order. Alignment counts from the start of the buffer, so one Writer serves one resource.
class Writer {
public:
    void u16(std::uint16_t value)
    {
        bytes_.push_back(std::byte(value & 0xFF));
        bytes_.push_back(std::byte(value >> 8));
    }

    void u32(std::uint32_t value)
    {
        u16(static_cast<std::uint16_t>(value & 0xFFFF));
        u16(static_cast<std::uint16_t>(value >> 16));
    }

    // The text in UTF-16 with its terminator; returns the characters written.
    std::uint16_t text(std::string_view utf8)
    {
        const std::u16string wide = version::Utf8ToUtf16(utf8);
        for (const char16_t unit : wide)
            u16(unit);
        u16(0);
        return checked(wide.size() + 1);
    }

    void pad()
    {
        while (bytes_.size() % 4 != 0)
            bytes_.push_back(std::byte{0});
    }

    // Starts a node: padding, header with a length to be filled in by end(),
    // key, padding. Returns where the node starts.
    std::size_t begin(std::uint16_t valueLength, std::uint16_t type, std::string_view key)
    {
        pad();
        const std::size_t start = bytes_.size();
        u16(0);
        u16(valueLength);
        u16(type);
        text(key);
        // For the root, the header takes 6 bytes and the key 32 with its terminator; 2 bytes of
        // padding bring the value from offset 38 to 40.
        pad();
        return start;
    }

    // Adds no padding itself. The next begin() does, which leaves it out of this node's length but
    // inside the parent's.
    void end(std::size_t start) { patch(start, checked(bytes_.size() - start)); }

    void patch(std::size_t at, std::uint16_t value)
    {
        bytes_[at] = std::byte(value & 0xFF);
        bytes_[at + 1] = std::byte(value >> 8);
    }

    std::vector<std::byte> take() { return std::move(bytes_); }

private:
    // Throws rather than let the cast cut a length down to its low 16 bits.
    static std::uint16_t checked(std::size_t length)
    {
        if (length > 0xFFFF)
            throw std::length_error("the version resource does not fit in 64 KiB");
        return static_cast<std::uint16_t>(length);
    }

    std::vector<std::byte> bytes_;
};

std::uint32_t High(const std::array<std::uint16_t, 4>& version)
{
    return (std::uint32_t(version[0]) << 16) | version[1];
}

std::uint32_t Low(const std::array<std::uint16_t, 4>& version)
{
    return (std::uint32_t(version[2]) << 16) | version[3];
}

void WriteFixedInfo(Writer& out, const VersionDescription& d)
{
    out.u32(kFixedSignature);
    out.u32(kFixedStructVersion);
    out.u32(High(d.fileVersion));
    out.u32(Low(d.fileVersion));
    out.u32(High(d.productVersion));
    out.u32(Low(d.productVersion));
    out.u32(d.fileFlagsMask);
    out.u32(d.fileFlags);
    out.u32(d.fileOs);
    out.u32(d.fileType);
    out.u32(d.fileSubtype);
    out.u32(0); // the file date: resource compilers leave it empty
    out.u32(0);
}

void WriteStrings(Writer& out, const VersionDescription& d)
{
    const std::size_t info = out.begin(0, kTextType, "StringFileInfo");
    // Eight hexadecimal digits and the terminator. Language 1033 with code page 1200 gives
    // "040904B0".
    char tableKey[9];
    std::snprintf(tableKey, sizeof tableKey, "%04X%04X", unsigned(d.language), unsigned(d.codePage));
    const std::size_t table = out.begin(0, kTextType, tableKey);
    for (const auto& [key, value] : d.strings) {
        // The value's length is known only after its conversion, so begin() gets 0 and the
        // header's second word, at node + 2, is patched afterwards.
        const std::size_t node = out.begin(0, kTextType, key);
        // The value length counts characters, the terminator included.
        out.patch(node + 2, out.text(value));
        out.end(node);
    }
    out.end(table);
    out.end(info);
}

void WriteTranslations(Writer& out, const VersionDescription& d)
{
    if (d.translations.empty())
        return;
    const std::size_t info = out.begin(0, kTextType, "VarFileInfo");
    const auto bytes = d.translations.size() * 4;
    // Must come before the cast: 16384 entries make 65536 bytes, which would turn into 0.
    if (bytes > 0xFFFF)
        throw std::length_error("too many translations");
    const std::size_t var = out.begin(static_cast<std::uint16_t>(bytes), kBinaryType, "Translation");
    for (const auto& [language, codePage] : d.translations) {
        out.u16(language);
        out.u16(codePage);
    }
    out.end(var);
    out.end(info);
}

} // namespace

std::vector<std::byte> BuildVersionResource(const VersionDescription& description)
{
    Writer out;
    const std::size_t root = out.begin(kFixedInfoSize, kBinaryType, "VS_VERSION_INFO");
    WriteFixedInfo(out, description);
    WriteStrings(out, description);
    WriteTranslations(out, description);
    out.end(root);
    return out.take();
}

} // namespace vandrel::tools
