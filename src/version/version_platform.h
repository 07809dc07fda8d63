// The system calls the version reader needs (version resources, language and code-page names, error texts), with no Qt
// in them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vandrel::version {

// One method per Windows call, with its meaning and its "last error" habits,
// so that the reader's steps read the same on every platform. Texts are UTF-8.
// Two implementations exist: the Win32 one (Windows only) and the portable one
// (everywhere); the reader takes either, so both can be compared on Windows.
class VersionPlatform {
public:
    virtual ~VersionPlatform() = default;

    // GetFileVersionInfoSizeW: the size of the version block of `fileName`, 0
    // with the last error set when there is none.
    virtual std::uint32_t FileVersionInfoSize(const std::string& fileName, std::uint32_t& handle) const = 0;
    // GetFileVersionInfoW: fills `block` (`size` bytes) with the version block.
    virtual bool FileVersionInfo(const std::string& fileName, std::uint32_t handle, std::uint32_t size,
                                 void* block) const = 0;
    // VerQueryValueW on a block filled by FileVersionInfo (`blockSize` bytes):
    // `value` points into the block, `length` counts characters for a text
    // value and bytes otherwise.
    virtual bool QueryValue(const void* block, std::uint32_t blockSize, const std::string& subBlock, const void*& value,
                            std::uint32_t& length) const = 0;
    // VerLanguageNameW with a buffer of 64 characters: the length of `name`, or
    // 0 with the last error set.
    virtual std::uint32_t LanguageName(std::uint32_t language, std::string& name) const = 0;
    // GetCPInfoExW, looked up at the moment of the call: the CodePageName of
    // `codePage`, or nothing when the function is missing or fails.
    virtual std::optional<std::string> CodePageName(std::uint32_t codePage) const = 0;
    // GetCPInfo: whether the system knows `codePage`.
    virtual bool CodePageKnown(std::uint32_t codePage) const = 0;
    // LoadStringW on the program's own module: its string `id`, empty when it
    // has none.
    virtual std::string ProgramString(std::uint32_t id) const = 0;
    // GetLastError / SetLastError of the calling thread.
    virtual std::uint32_t LastError() const = 0;
    virtual void SetLastError(std::uint32_t code) const = 0;
    // FormatMessageW (from the system, user's default language, inserts left
    // as they are): the description of `code` as given, line break included;
    // empty when the system has none.
    virtual std::string SystemErrorText(std::uint32_t code) const = 0;
};

// The implementation of the platform the program is built for.
const VersionPlatform& SystemVersionPlatform();

// The full path (UTF-8) of the running executable.
std::string RunningExecutablePath();

} // namespace vandrel::version
