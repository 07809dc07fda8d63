/*
 * Claims a COM number by locking its file and then pointing a symbolic link at the device. The
 * constructor tries one number or a range, and tryNumber takes the lock before link touches
 * anything, so a link found under a held lock has no running owner. hide and show change only the
 * link, while remove also closes the descriptor and with it gives up the lock.
 */
#include "port_link.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vandrel::tools::sim {

namespace {

// Empty when the path is missing or is not a link.
std::string readLink(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
    return ec ? std::string() : target.string();
}

} // namespace

PortLink::PortLink(const std::string& folder, int n, int maxNumber, const std::string& device, std::string& error)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot create " + folder + ": " + ec.message();
        return;
    }
    const int first = n > 0 ? n : 1;
    const int last = n > 0 ? n : maxNumber;
    for (int candidate = first; candidate <= last; ++candidate) {
        // Only a taken number moves the search on; a failure ends it with its own error.
        if (tryNumber(folder, candidate, device, error) != Attempt::Taken)
            return;
    }
    if (n == 0)
        error = "COM1 to COM" + std::to_string(maxNumber) + " are all taken";
}

PortLink::~PortLink()
{
    remove();
}

PortLink::Attempt PortLink::tryNumber(const std::string& folder, int n, const std::string& device, std::string& error)
{
    const std::string name = "com" + std::to_string(n);
    const std::string base = (std::filesystem::path(folder) / name).string();
    const std::string lockPath = (std::filesystem::path(folder) / ("." + name + ".lock")).string();
    // The lock file stays behind on exit: removing it would let a simulator
    // that opened it a moment earlier lock a file nobody else can see.
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot open " + lockPath + ": " + std::strerror(errno);
        return Attempt::Failed;
    }
    // The kernel drops this lock when its holder dies, so a killed simulator does not block its
    // number.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        error = "COM" + std::to_string(n) + " is taken by another running simulator";
        return Attempt::Taken;
    }
    if (const Attempt linked = link(base, device, error); linked != Attempt::Linked) {
        ::close(fd);
        return linked;
    }
    number_ = n;
    lockFd_ = fd;
    path_ = base;
    device_ = device;
    // Numbers tried before this one may have left a message here.
    error.clear();
    return Attempt::Linked;
}

PortLink::Attempt PortLink::link(const std::string& path, const std::string& device, std::string& error)
{
    struct stat info {};
    // lstat looks at the link itself, so one whose device is gone is still found and replaced.
    if (::lstat(path.c_str(), &info) == 0) {
        // Only a link can be ours to replace; anything else belongs to the user.
        if (!S_ISLNK(info.st_mode)) {
            error = path + " exists and is not a link; leaving it alone";
            return Attempt::Taken;
        }
        ::unlink(path.c_str());
    }
    if (::symlink(device.c_str(), path.c_str()) != 0) {
        error = "cannot create the link " + path + ": " + std::strerror(errno);
        return Attempt::Failed;
    }
    return Attempt::Linked;
}

void PortLink::hide()
{
    if (number_ > 0 && readLink(path_) == device_)
        ::unlink(path_.c_str());
}

std::string PortLink::show(const std::string& device)
{
    std::string error;
    if (number_ > 0 && link(path_, device, error) == Attempt::Linked)
        device_ = device;
    return error;
}

void PortLink::remove()
{
    // Unlinking comes before the lock is released, so no other simulator can claim the number
    // between hide's check and its unlink.
    hide();
    if (lockFd_ >= 0)
        ::close(lockFd_);
    number_ = 0;
    lockFd_ = -1;
}

} // namespace vandrel::tools::sim
