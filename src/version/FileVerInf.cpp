#include "version/FileVerInf.h"

#include "version/utf16.h"
#include "version/win_error.h"

#include <array>
#include <cstdio>

namespace vandrel::version {

namespace {

constexpr std::array<const char*, 12> kKeys{
    "Comments",        "CompanyName",      "FileDescription", "FileVersion",    "InternalName", "LegalCopyright",
    "LegalTrademarks", "OriginalFilename", "ProductName",     "ProductVersion", "PrivateBuild", "SpecialBuild",
};

constexpr char kTranslationPath[] = "\\VarFileInfo\\Translation";

// The zero-terminated UTF-16 text at `text`, never read past `end` even when
// the terminator is missing.
std::string ReadWideText(const std::byte* text, const std::byte* end)
{
    std::u16string value;
    for (; end - text >= 2; text += 2) {
        const auto unit = static_cast<char16_t>(std::to_integer<unsigned>(text[0]) |
                                                (std::to_integer<unsigned>(text[1]) << 8));
        if (unit == 0)
            break;
        value += unit;
    }
    return Utf16ToUtf8(value);
}

} // namespace

// Holds the version block for the length of one read and releases it on
// every way out, the exception of a missing translation included.
class TFileVersionInfo::VersionBlockScope {
public:
    VersionBlockScope(TFileVersionInfo& reader, std::uint32_t size) : reader_(reader)
    {
        reader_.PVerInfoBlock = std::make_unique<std::byte[]>(size); // zero-filled
    }
    ~VersionBlockScope()
    {
        reader_.PTranslateLCP = nullptr;
        reader_.PVerInfoBlock.reset();
    }
    VersionBlockScope(const VersionBlockScope&) = delete;
    VersionBlockScope& operator=(const VersionBlockScope&) = delete;

private:
    TFileVersionInfo& reader_;
};

TFileVersionInfo::TFileVersionInfo() : TFileVersionInfo(SystemVersionPlatform())
{
}

TFileVersionInfo::TFileVersionInfo(const VersionPlatform& platform) : FPlatform(platform)
{
}

TFileVersionInfo::~TFileVersionInfo()
{
    PTranslateLCP = nullptr;
    PVerInfoBlock.reset();
}

std::string TFileVersionInfo::VerFileName() const
{
    return FVerFileName.empty() ? RunningExecutablePath() : FVerFileName;
}

void TFileVersionInfo::setVerFileName(const std::string& name)
{
    if (name != FVerFileName)
        FVerFileName = name;
}

std::string TFileVersionInfo::KeyName(int index)
{
    if (index < 0 || index >= int(kKeys.size()))
        return {};
    return kKeys[std::size_t(index)];
}

std::string TFileVersionInfo::GetStrVerFile(int index)
{
    const std::string key = KeyName(index);
    if (key.empty())
        throw std::out_of_range("no version value has the index " + std::to_string(index));

    FVerFileCPID = 0;
    FVerFileLangID = 0;
    const std::string fileName = VerFileName();
    const std::uint32_t size = FPlatform.FileVersionInfoSize(fileName, UiHandle);
    if (size == 0)
        return LastErrorText(FPlatform);

    // The size is asked once and that same size is handed to the read: were it
    // asked again, a file changed in between could overrun the buffer.
    VersionBlockScope scope(*this, size);
    std::byte* const block = PVerInfoBlock.get();
    const auto inBlock = [&](const void* pointer, std::size_t bytes) {
        const auto at = reinterpret_cast<std::uintptr_t>(pointer);
        const auto begin = reinterpret_cast<std::uintptr_t>(block);
        return at >= begin && at - begin <= size && bytes <= size - (at - begin);
    };
    if (!FPlatform.FileVersionInfo(fileName, 0, size, block))
        return LastErrorText(FPlatform);

    const void* entry = nullptr;
    const bool found = FPlatform.QueryValue(block, size, kTranslationPath, entry, UiTranslate);
    if (!found || entry == nullptr || UiTranslate < sizeof(TLangAndCP) || !inBlock(entry, sizeof(TLangAndCP))) {
        // A translation value too short for one entry names no string table
        // either; reading it would read past the value.
        if (found)
            FPlatform.SetLastError(kErrorResourceTypeNotFound);
        PTranslateLCP = nullptr;
        throw EVersionInfoError(LastErrorText(FPlatform));
    }
    PTranslateLCP = static_cast<PLangAndCP>(entry);
    const TLangAndCP translation = ReadLangAndCP(PTranslateLCP);
    FVerFileCPID = translation.WCodePage;
    FVerFileLangID = translation.WLanguage;

    char subBlock[64];
    std::snprintf(subBlock, sizeof subBlock, "\\StringFileInfo\\%04X%04X\\%s", unsigned(translation.WLanguage),
                  unsigned(translation.WCodePage), key.c_str());
    const void* text = nullptr;
    std::uint32_t length = 0;
    if (!FPlatform.QueryValue(block, size, subBlock, text, length) || text == nullptr)
        return LastErrorText(FPlatform);
    if (!inBlock(text, 0)) {
        FPlatform.SetLastError(kErrorInvalidData);
        return LastErrorText(FPlatform);
    }
    return ReadWideText(static_cast<const std::byte*>(text), block + size);
}

std::string TFileVersionInfo::StrVerFileCP() const
{
    if (std::optional<std::string> name = FPlatform.CodePageName(FVerFileCPID))
        return *name;
    if (FPlatform.CodePageKnown(FVerFileCPID))
        return FPlatform.ProgramString(FVerFileCPID);
    return "Unicode";
}

std::string TFileVersionInfo::StrVerFileLang() const
{
    std::string name;
    if (FPlatform.LanguageName(FVerFileLangID, name) != 0)
        return name;
    return LastErrorText(FPlatform);
}

std::string LastErrorText()
{
    return LastErrorText(SystemVersionPlatform());
}

std::string LastErrorText(const VersionPlatform& platform)
{
    const std::uint32_t code = platform.LastError();
    if (code == kErrorSuccess)
        return {};
    // "%d": a code with the top bit set shows as a negative number, as it
    // does on Windows.
    return "Error #" + std::to_string(static_cast<std::int32_t>(code)) + " - " + platform.SystemErrorText(code);
}

} // namespace vandrel::version
