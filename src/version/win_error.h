// Windows error codes as the version reader reports them, their English system texts, and a per-thread "last error" for
// the portable reader.
#pragma once

#include <cstdint>
#include <string>

namespace vandrel::version {

// The codes keep the values the Windows API gives them, so that a text such as
// "Error #2 - ..." means the same on every platform.
inline constexpr std::uint32_t kErrorSuccess = 0;
inline constexpr std::uint32_t kErrorFileNotFound = 2;
inline constexpr std::uint32_t kErrorPathNotFound = 3;
inline constexpr std::uint32_t kErrorAccessDenied = 5;
inline constexpr std::uint32_t kErrorNotEnoughMemory = 8;
inline constexpr std::uint32_t kErrorInvalidData = 13;
inline constexpr std::uint32_t kErrorReadFault = 30;
inline constexpr std::uint32_t kErrorInvalidParameter = 87;
inline constexpr std::uint32_t kErrorBadExeFormat = 193;
inline constexpr std::uint32_t kErrorFilenameTooLong = 206;
inline constexpr std::uint32_t kErrorResourceDataNotFound = 1812;
inline constexpr std::uint32_t kErrorResourceTypeNotFound = 1813;
inline constexpr std::uint32_t kErrorResourceNameNotFound = 1814;
inline constexpr std::uint32_t kErrorResourceLangNotFound = 1815;

// The text Windows' FormatMessage gives in English for `code`, line break
// included and inserts such as "%1" left as they are; empty for a code this
// table does not know (FormatMessage would fail for it).
std::string EnglishSystemErrorText(std::uint32_t code);

// The portable reader's counterpart of GetLastError/SetLastError: one value per
// thread, left alone by calls that succeed.
std::uint32_t PortableLastError();
void SetPortableLastError(std::uint32_t code);

} // namespace vandrel::version
