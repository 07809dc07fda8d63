#include "link/device_access_platform.h"

#include <cerrno>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace vandrel::link::platform {

namespace {

std::string groupName(gid_t gid)
{
    long size = ::sysconf(_SC_GETGR_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? std::size_t(size) : 1024);
    group entry{};
    group* found = nullptr;
    // A group database with very long member lists needs a bigger buffer.
    while (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (found && found->gr_name && *found->gr_name)
        return found->gr_name;
    return std::to_string(gid);
}

} // namespace

DeviceAccess deviceAccess(const std::string& devicePath)
{
    DeviceAccess access;
    access.known = true;
    struct stat info {};
    if (::stat(devicePath.c_str(), &info) != 0)
        return access;
    access.exists = true;
    // The real user's rights, which are the ones the open ran with (the
    // program is never set-user-id).
    access.readWrite = ::access(devicePath.c_str(), R_OK | W_OK) == 0;
    access.group = groupName(info.st_gid);
    return access;
}

} // namespace vandrel::link::platform
