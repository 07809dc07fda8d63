/*
 * Answers the version calls of the platform interface without the Windows API. The size and the
 * block each come from a fresh reading of the file; QueryValue then works only on the caller's
 * copy of the block. The file and block calls report failure by their return value and leave the
 * reason in the portable last error, which success does not reset.
 */
#include "version/portable_version_platform.h"

#include "version/code_page_names.h"
#include "version/language_names.h"
#include "version/version_block.h"
#include "version/version_resource.h"
#include "version/win_error.h"

#include <algorithm>
#include <cstring>
#include <span>

namespace vandrel::version {

std::uint32_t PortableVersionPlatform::FileVersionInfoSize(const std::string& fileName, std::uint32_t& handle) const
{
    // No handle is needed between the calls, so it is set to 0 here and ignored by
    // FileVersionInfo.
    handle = 0;
    const VersionResource found = ReadVersionResource(fileName);
    if (found.error != kErrorSuccess) {
        SetPortableLastError(found.error);
        return 0;
    }
    return static_cast<std::uint32_t>(found.bytes.size());
}

bool PortableVersionPlatform::FileVersionInfo(const std::string& fileName, std::uint32_t, std::uint32_t size,
                                              void* block) const
{
    if (block == nullptr || size == 0) {
        SetPortableLastError(kErrorInvalidParameter);
        return false;
    }
    // The copy below takes the smaller of the two sizes, so a resource of 900 bytes leaves the
    // last 100 of a 1000-byte buffer untouched.
    const VersionResource found = ReadVersionResource(fileName);
    if (found.error != kErrorSuccess) {
        SetPortableLastError(found.error);
        return false;
    }
    // A block that grew since its size was asked is cut to the buffer, as
    // Windows does; its lengths then no longer fit and lookups in it fail.
    std::memcpy(block, found.bytes.data(), std::min<std::size_t>(size, found.bytes.size()));
    return true;
}

bool PortableVersionPlatform::QueryValue(const void* block, std::uint32_t blockSize, const std::string& subBlock,
                                         const void*& value, std::uint32_t& length) const
{
    // Both outputs are cleared before any check, so a failed lookup leaves no stale pointer or
    // length behind.
    value = nullptr;
    length = 0;
    if (block == nullptr) {
        SetPortableLastError(kErrorInvalidParameter);
        return false;
    }
    const std::span<const std::byte> bytes(static_cast<const std::byte*>(block), blockSize);
    const std::optional<VersionValue> found = FindVersionValue(bytes, subBlock);
    if (!found) {
        // A damaged block, an unknown path and an empty value all end in this one code.
        SetPortableLastError(kErrorResourceTypeNotFound);
        return false;
    }
    // The pointer leads into the caller's block and is valid only as long as that block is. The
    // length counts UTF-16 units for text and bytes for binary values.
    value = bytes.data() + found->offset;
    length = found->length;
    return true;
}

std::uint32_t PortableVersionPlatform::LanguageName(std::uint32_t language, std::string& name) const
{
    // The namespace has to be named, because the member of the same name hides the free function.
    // The returned size counts UTF-8 bytes, not characters.
    name = version::LanguageName(language);
    return static_cast<std::uint32_t>(name.size());
}

std::optional<std::string> PortableVersionPlatform::CodePageName(std::uint32_t codePage) const
{
    return version::CodePageName(codePage);
}

bool PortableVersionPlatform::CodePageKnown(std::uint32_t codePage) const
{
    return version::CodePageName(codePage).has_value();
}

std::string PortableVersionPlatform::ProgramString(std::uint32_t) const
{
    return {};
}

std::uint32_t PortableVersionPlatform::LastError() const
{
    return PortableLastError();
}

void PortableVersionPlatform::SetLastError(std::uint32_t code) const
{
    SetPortableLastError(code);
}

std::string PortableVersionPlatform::SystemErrorText(std::uint32_t code) const
{
    return EnglishSystemErrorText(code);
}

const VersionPlatform& PortableVersionPlatformInstance()
{
    // Built on the first call; the language makes that initialization happen once even when
    // several threads arrive together.
    static const PortableVersionPlatform instance;
    return instance;
}

} // namespace vandrel::version
