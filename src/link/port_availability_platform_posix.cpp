#include "link/port_availability_platform.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace vandrel::link::platform {

bool portAvailable(const std::string& devicePath)
{
    const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool available = ::isatty(fd) == 1;
#ifdef TIOCGEXCL
    // root may open a port that another program holds exclusively; the
    // program must still not offer it.
    int exclusive = 0;
    if (available && ::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0)
        available = false;
#endif
    ::close(fd);
    return available;
}

} // namespace vandrel::link::platform
