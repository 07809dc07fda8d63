// Conversion between the UTF-8 text the program hands around and the UTF-16 text of version resources and the Windows
// API.
#pragma once

#include <string>
#include <string_view>

namespace vandrel::version {

// Malformed input (a stray surrogate, a broken UTF-8 sequence) becomes U+FFFD
// rather than an error: these texts are shown, never interpreted.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

} // namespace vandrel::version
