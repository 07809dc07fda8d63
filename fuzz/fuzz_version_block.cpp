// Fuzzes the VS_VERSIONINFO block parser: lookups of any path in any block
// stay inside the block, and the version reader reads every value of the
// block (served from memory as the block of a file) without escaping with
// anything but its documented error.
//
// Input: the version block, as a resource compiler writes it.

#include "fuzz_support.h"

#include "version/FileVerInf.h"
#include "version/lang_and_cp.h"
#include "version/portable_version_platform.h"
#include "version/version_block.h"
#include "version/win_error.h"

#include <cstring>
#include <span>
#include <vector>

using namespace vandrel;
using namespace vandrel::version;

namespace {

// Hands out the fuzz input as the version block of any file; everything else
// is answered by the portable platform.
class BlockPlatform final : public VersionPlatform {
public:
    explicit BlockPlatform(std::span<const std::byte> block) : block_(block) {}

    std::uint32_t FileVersionInfoSize(const std::string&, std::uint32_t& handle) const override
    {
        handle = 0;
        if (block_.empty()) {
            SetLastError(kErrorBadExeFormat);
            return 0;
        }
        return std::uint32_t(block_.size());
    }
    bool FileVersionInfo(const std::string&, std::uint32_t, std::uint32_t size, void* block) const override
    {
        std::memcpy(block, block_.data(), std::min<std::size_t>(size, block_.size()));
        return true;
    }
    bool QueryValue(const void* block, std::uint32_t blockSize, const std::string& subBlock, const void*& value,
                    std::uint32_t& length) const override
    {
        return portable().QueryValue(block, blockSize, subBlock, value, length);
    }
    std::uint32_t LanguageName(std::uint32_t language, std::string& name) const override
    {
        return portable().LanguageName(language, name);
    }
    std::optional<std::string> CodePageName(std::uint32_t codePage) const override
    {
        return portable().CodePageName(codePage);
    }
    bool CodePageKnown(std::uint32_t codePage) const override { return portable().CodePageKnown(codePage); }
    std::string ProgramString(std::uint32_t id) const override { return portable().ProgramString(id); }
    std::uint32_t LastError() const override { return portable().LastError(); }
    void SetLastError(std::uint32_t code) const override { portable().SetLastError(code); }
    std::string SystemErrorText(std::uint32_t code) const override { return portable().SystemErrorText(code); }

private:
    static const VersionPlatform& portable() { return PortableVersionPlatformInstance(); }
    std::span<const std::byte> block_;
};

void checkInside(std::span<const std::byte> block, const std::string& path)
{
    const std::optional<VersionValue> value = FindVersionValue(block, path);
    if (!value)
        return;
    const std::size_t bytes = value->isText ? std::size_t(value->length) * 2 : value->length;
    FUZZ_CHECK(value->length > 0);
    FUZZ_CHECK(value->offset <= block.size() && bytes <= block.size() - value->offset);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy of its own, so that a read past the input's end is caught even
    // where the input buffer has slack.
    const std::vector<std::byte> copy(reinterpret_cast<const std::byte*>(data),
                                      reinterpret_cast<const std::byte*>(data) + size);
    const std::span<const std::byte> block(copy);

    IsVersionBlock(block);
    for (const char* path : {"\\", "\\VarFileInfo\\Translation", "\\StringFileInfo", "\\VarFileInfo",
                             "\\StringFileInfo\\080904E4\\FileVersion", "\\\\x\\\\", ""})
        checkInside(block, path);
    // Every string table the translation value names.
    if (const auto translation = FindVersionValue(block, "\\VarFileInfo\\Translation")) {
        for (std::uint32_t at = 0; at + 4 <= translation->length && at < 64; at += 4) {
            const TLangAndCP entry = ReadLangAndCP(copy.data() + translation->offset + at);
            char path[64];
            std::snprintf(path, sizeof path, "\\StringFileInfo\\%04X%04X\\ProductName", unsigned(entry.WLanguage),
                          unsigned(entry.WCodePage));
            checkInside(block, path);
        }
    }

    const BlockPlatform platform(block);
    TFileVersionInfo reader(platform);
    reader.setVerFileName("fuzzed.exe");
    try {
        for (int i = 0; i < 12; ++i)
            reader.GetStrVerFile(i);
        reader.StrVerFileLang();
        reader.StrVerFileCP();
    } catch (const EVersionInfoError&) {
    }
    FUZZ_CHECK(!reader.HoldsVersionBlock());
    return 0;
}
