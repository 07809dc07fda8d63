// The version reader's system calls done by reading PE and ELF files directly, on any platform.
#pragma once

#include "version/version_platform.h"

namespace vandrel::version {

// Reads the version block of a Windows PE file or of one of our ELF builds,
// answers names from small tables and keeps its own per-thread last error.
// Every length in the files is checked: a damaged file gives an error code.
class PortableVersionPlatform final : public VersionPlatform {
public:
    std::uint32_t FileVersionInfoSize(const std::string& fileName, std::uint32_t& handle) const override;
    bool FileVersionInfo(const std::string& fileName, std::uint32_t handle, std::uint32_t size,
                         void* block) const override;
    bool QueryValue(const void* block, std::uint32_t blockSize, const std::string& subBlock, const void*& value,
                    std::uint32_t& length) const override;
    std::uint32_t LanguageName(std::uint32_t language, std::string& name) const override;
    std::optional<std::string> CodePageName(std::uint32_t codePage) const override;
    bool CodePageKnown(std::uint32_t codePage) const override;
    std::string ProgramString(std::uint32_t id) const override;
    std::uint32_t LastError() const override;
    void SetLastError(std::uint32_t code) const override;
    std::string SystemErrorText(std::uint32_t code) const override;
};

// One shared instance; it holds no state of its own.
const VersionPlatform& PortableVersionPlatformInstance();

} // namespace vandrel::version
