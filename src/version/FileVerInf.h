// The version reader: the string values, translation and names of an executable file's version resource.
#pragma once

#include "version/lang_and_cp.h"
#include "version/version_platform.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace vandrel::version {

// Raised when a version resource has no translation value, so that no string
// of it can be named; the message is LastErrorText() of that moment.
class EVersionInfoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads one value of a file's version resource at every property read: the
// file is loaded anew each time and nothing is cached but the language and
// code page of the last read. All texts are UTF-8. A value that cannot be read
// is replaced by the error text (LastErrorText()), which the caller can tell
// apart only by its form; a resource without translation value raises
// EVersionInfoError. Free of Qt, so that the Windows side builds without it.
//
// Unlike the component it mirrors, it has no owner: its creator holds it (on
// the stack or in a std::unique_ptr) and destroys it.
class TFileVersionInfo {
public:
    // Reads through the system's own version API.
    TFileVersionInfo();
    // Reads through `platform`, which must outlive the reader.
    explicit TFileVersionInfo(const VersionPlatform& platform);
    ~TFileVersionInfo();

    TFileVersionInfo(const TFileVersionInfo&) = delete;
    TFileVersionInfo& operator=(const TFileVersionInfo&) = delete;

    // The file to read; the running executable when none was set.
    std::string VerFileName() const;
    void setVerFileName(const std::string& name);

    // The string value of key `index` (0 "Comments" to 11 "SpecialBuild") in
    // the string table of the resource's first translation. Throws
    // std::out_of_range for another index.
    std::string GetStrVerFile(int index);

    std::string StrVerFileComments() { return GetStrVerFile(0); }
    std::string StrVerFileCompanyName() { return GetStrVerFile(1); }
    std::string StrVerFileDescription() { return GetStrVerFile(2); }
    std::string StrVerFileVersion() { return GetStrVerFile(3); }
    std::string StrVerFileInternalName() { return GetStrVerFile(4); }
    std::string StrVerFileCopyright() { return GetStrVerFile(5); }
    std::string StrVerFileTrademarks() { return GetStrVerFile(6); }
    std::string StrVerFileOriginalFilename() { return GetStrVerFile(7); }
    std::string StrVerFileProductName() { return GetStrVerFile(8); }
    std::string StrVerFileProductVersion() { return GetStrVerFile(9); }
    std::string StrVerFilePrivateBuild() { return GetStrVerFile(10); }
    std::string StrVerFileSpecialBuild() { return GetStrVerFile(11); }

    // The system's name of the code page VerFileCPID(), "Unicode" when the
    // system knows no such code page.
    std::string StrVerFileCP() const;
    // The system's name of the language VerFileLangID(), or the error text.
    std::string StrVerFileLang() const;

    // Code page and language of the translation used by the last read; 0
    // before any read and after a read that found no translation.
    std::uint32_t VerFileCPID() const { return FVerFileCPID; }
    std::uint32_t VerFileLangID() const { return FVerFileLangID; }

    // Whether a version block is held: only while a read runs.
    bool HoldsVersionBlock() const { return PVerInfoBlock != nullptr; }

    // The name of value `index`, e.g. "FileVersion" for 3; empty outside 0..11.
    static std::string KeyName(int index);

private:
    class VersionBlockScope;

    const VersionPlatform& FPlatform;
    std::string FVerFileName;
    std::uint32_t UiHandle = 0;
    std::uint32_t UiTranslate = 0;
    std::unique_ptr<std::byte[]> PVerInfoBlock;
    PLangAndCP PTranslateLCP = nullptr;
    std::uint32_t FVerFileCPID = 0;
    std::uint32_t FVerFileLangID = 0;
};

// "Error #<code> - <system text>" for the calling thread's last error code,
// the text as the system gives it (with its line break); empty when the code
// is 0.
std::string LastErrorText();
std::string LastErrorText(const VersionPlatform& platform);

} // namespace vandrel::version
