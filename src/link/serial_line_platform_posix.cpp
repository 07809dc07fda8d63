#include "link/serial_line_platform.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace vandrel::link::platform {

namespace {

speed_t speedOf(int baud)
{
    switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
    }
}

// What an error of an open line means to its user.
SerialLineFailure::Kind kindOf(int error)
{
    switch (error) {
    case EIO: return SerialLineFailure::Kind::HungUp;
    case ENODEV:
    case ENXIO:
    case ENOENT: return SerialLineFailure::Kind::Missing;
    default: return SerialLineFailure::Kind::Other;
    }
}

class PosixSerialLine final : public SerialLine {
public:
    explicit PosixSerialLine(int fd) : fd_(fd)
    {
        if (::pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0)
            wake_[0] = wake_[1] = -1;
    }
    ~PosixSerialLine() override
    {
        // A device whose terminal outlives our open (a pseudo-terminal's
        // slave while its master is open) would stay exclusive.
        ::ioctl(fd_, TIOCNXCL);
        ::close(fd_);
        for (const int end : wake_)
            if (end >= 0)
                ::close(end);
    }
    PosixSerialLine(const PosixSerialLine&) = delete;
    PosixSerialLine& operator=(const PosixSerialLine&) = delete;

    bool configure(int baud)
    {
        termios tio{};
        if (::tcgetattr(fd_, &tio) != 0)
            return fail(errno);
        ::cfmakeraw(&tio);
        tio.c_cflag &= ~tcflag_t(CSTOPB | PARENB | CRTSCTS | CSIZE);
        tio.c_cflag |= CS8 | CLOCAL | CREAD;
        tio.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        if (::tcsetattr(fd_, TCSANOW, &tio) != 0)
            return fail(errno);
        if (!setBaud(baud))
            return false;
        // Not every device has modem lines (a pseudo-terminal has none).
        int lines = TIOCM_DTR | TIOCM_RTS;
        ::ioctl(fd_, TIOCMBIS, &lines);
        return true;
    }

    bool setBaud(int baud) override
    {
        const speed_t speed = speedOf(baud);
        termios tio{};
        if (speed == B0)
            return fail(EINVAL);
        if (::tcgetattr(fd_, &tio) != 0 || ::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0 ||
            ::tcsetattr(fd_, TCSANOW, &tio) != 0)
            return fail(errno);
        return true;
    }

    void purgeOutput() override { ::tcflush(fd_, TCOFLUSH); }
    void purgeInput() override
    {
        ::tcflush(fd_, TCIFLUSH);
        interruptRead();
    }
    void interruptRead() override
    {
        if (wake_[1] >= 0) {
            const char byte = 0;
            [[maybe_unused]] const ssize_t n = ::write(wake_[1], &byte, 1);
        }
    }

    bool write(const char* data, std::size_t size) override
    {
        int waited = 0;
        while (size > 0) {
            const ssize_t n = ::write(fd_, data, size);
            if (n > 0) {
                data += n;
                size -= std::size_t(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != EAGAIN)
                return fail(errno);
            // The device takes nothing now: wait for room, a second at most.
            pollfd p{fd_, POLLOUT, 0};
            if (waited >= 1000)
                return fail(ETIMEDOUT, SerialLineFailure::Kind::Stalled);
            ::poll(&p, 1, 100);
            waited += 100;
        }
        return true;
    }

    ReadResult read(std::string& bytes) override
    {
        pollfd p[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        const int ready = ::poll(p, wake_[0] >= 0 ? 2 : 1, 100);
        if (ready < 0)
            return errno == EINTR ? ReadResult::Nothing : (fail(errno), ReadResult::Failed);
        if (ready == 0)
            return ReadResult::Nothing;
        if (p[1].revents & POLLIN) {
            // A purge: this read ends without taking anything.
            char drain[16];
            while (::read(wake_[0], drain, sizeof drain) > 0) {
            }
            return ReadResult::Nothing;
        }
        char buffer[4096];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, std::size_t(n));
            return ReadResult::Data;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return ReadResult::Nothing;
        // A hang-up (the far end of a pseudo-terminal closed, a USB adapter
        // pulled) reads as the end of the file or as EIO.
        fail(n == 0 ? EIO : errno);
        return ReadResult::Failed;
    }

    SerialLineFailure failure() const override
    {
        const std::lock_guard guard(lock_);
        return failure_;
    }

private:
    // Written by either thread; kept under the lock.
    bool fail(int error, SerialLineFailure::Kind kind)
    {
        const std::lock_guard guard(lock_);
        failure_ = {kind, std::strerror(error)};
        return false;
    }
    bool fail(int error) { return fail(error, kindOf(error)); }

    int fd_;
    // Written by purgeInput to end a waiting read.
    int wake_[2] = {-1, -1};
    mutable std::mutex lock_;
    SerialLineFailure failure_;
};

} // namespace

std::unique_ptr<SerialLine> openSerialLine(const std::string& devicePath, int baud, SerialLineFailure& failure)
{
    const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        failure.systemText = std::strerror(error);
        failure.kind = error == ENOENT || error == ENXIO || error == ENODEV ? SerialLineFailure::Kind::Missing
            : error == EBUSY                                                ? SerialLineFailure::Kind::InUse
            : error == EACCES || error == EPERM                             ? SerialLineFailure::Kind::Refused
                                                                            : SerialLineFailure::Kind::Other;
        return nullptr;
    }
    // Exclusive, as on Windows: a second open of the device fails with EBUSY,
    // except to root, who is told by the device itself. A device that cannot
    // be made exclusive is still used.
    int exclusive = 0;
    if (::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0) {
        ::close(fd);
        failure.kind = SerialLineFailure::Kind::InUse;
        failure.systemText = std::strerror(EBUSY);
        return nullptr;
    }
    ::ioctl(fd, TIOCEXCL);
    auto line = std::make_unique<PosixSerialLine>(fd);
    if (!line->configure(baud)) {
        // A line that opened and cannot be set up is no missing or held one.
        failure = {SerialLineFailure::Kind::Other, line->failure().systemText};
        return nullptr;
    }
    return line;
}

} // namespace vandrel::link::platform
