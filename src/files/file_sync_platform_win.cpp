#include "files/file_sync_platform.h"

#include <windows.h>

namespace vandrel::files::platform {

bool syncFileToDisk(const std::filesystem::path& file)
{
    // FlushFileBuffers needs a handle with write access. Windows offers no
    // sync of a folder, so the file's data is all there is to flush.
    const HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const BOOL flushed = ::FlushFileBuffers(handle);
    ::CloseHandle(handle);
    return flushed != FALSE;
}

} // namespace vandrel::files::platform
