#include "files/file_sync_platform.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vandrel::files::platform {
namespace {

bool syncPath(const char* path, int flags)
{
    // Without waiting: whatever the name has become meanwhile, a FIFO never blocks.
    const int fd = ::open(path, flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Some file systems cannot sync a folder and say so with EINVAL; there is
    // nothing more to do for them.
    const bool synced = ::fsync(fd) == 0 || ((flags & O_DIRECTORY) && errno == EINVAL);
    ::close(fd);
    return synced;
}

} // namespace

bool syncFileToDisk(const std::filesystem::path& file)
{
    // The settings file is replaced by a rename, which lasts only once the
    // folder itself has been synced.
    std::filesystem::path folder = file.parent_path();
    if (folder.empty())
        folder = ".";
    const bool fileSynced = syncPath(file.c_str(), O_RDONLY);
    const bool folderSynced = syncPath(folder.c_str(), O_RDONLY | O_DIRECTORY);
    return fileSynced && folderSynced;
}

} // namespace vandrel::files::platform
