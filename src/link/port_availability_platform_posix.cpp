#include "link/port_availability_platform.h"

#include "link/serial_lock_platform.h"

#include <climits>
#include <string_view>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <termios.h>
#include <unistd.h>

namespace vandrel::link::platform {

namespace {

// /dev/tty, /dev/console and /dev/ptmx: terminals, but no ports (opening
// /dev/ptmx even makes a new pseudo-terminal).
constexpr unsigned kTtyAuxMajor = 5;

// Whether devicePath leads to a terminal, from what the system says of the
// device without opening it: a character device of the kernel's "tty" class
// (serial ports, USB adapters, consoles), or the slave side of a
// pseudo-terminal, which lives on devpts and has no entry in sysfs.
bool isTerminalDevice(const std::string& devicePath)
{
    struct stat info {};
    if (::stat(devicePath.c_str(), &info) != 0 || !S_ISCHR(info.st_mode))
        return false;
    const unsigned deviceMajor = major(info.st_rdev);
    if (deviceMajor == kTtyAuxMajor)
        return false;
    struct statfs fileSystem {};
    if (::statfs(devicePath.c_str(), &fileSystem) == 0 && fileSystem.f_type == DEVPTS_SUPER_MAGIC)
        return true;
    const std::string subsystem = "/sys/dev/char/" + std::to_string(deviceMajor) + ':' +
        std::to_string(minor(info.st_rdev)) + "/subsystem";
    char target[PATH_MAX];
    const ssize_t n = ::readlink(subsystem.c_str(), target, sizeof target);
    if (n <= 0 || std::size_t(n) >= sizeof target)
        return false;
    const std::string_view className(target, std::size_t(n));
    return className.size() >= 4 && className.substr(className.size() - 4) == "/tty";
}

} // namespace

bool portAvailable(const std::string& devicePath)
{
    // The lock before the open: a port that another program holds is left
    // alone altogether.
    if (!isTerminalDevice(devicePath) || serialLockHeld(devicePath))
        return false;
    const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool available = ::isatty(fd) == 1;
    // root may open a port that another program holds exclusively; the
    // program must still not offer it.
    int exclusive = 0;
    if (available && ::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0)
        available = false;
    ::close(fd);
    return available;
}

} // namespace vandrel::link::platform
