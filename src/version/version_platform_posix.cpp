// The version reader on systems without the Win32 version API: the portable reader.
#include "version/version_platform.h"

#include "version/portable_version_platform.h"

#include <filesystem>
#include <system_error>

namespace vandrel::version {

const VersionPlatform& SystemVersionPlatform()
{
    return PortableVersionPlatformInstance();
}

std::string RunningExecutablePath()
{
    // The link names the file the process was started from; should it be
    // unreadable the link itself still opens the running image.
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !std::filesystem::exists(path, error))
        return "/proc/self/exe"; // also when the file was replaced while running
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace vandrel::version
