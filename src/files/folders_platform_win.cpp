#include "files/folders_platform.h"

#include <windows.h>
#include <shlobj.h>

namespace vandrel::files::platform {

std::optional<NativeString> dataRoot()
{
    // MAX_PATH + 1 characters, zero-filled, so the answer is always terminated.
    wchar_t buffer[MAX_PATH + 1] = {};
    if (!::SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_COMMON_APPDATA, FALSE))
        return std::nullopt;
    return NativeString(buffer);
}

} // namespace vandrel::files::platform
