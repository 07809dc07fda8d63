/*
 * Opens both ends of a pseudo-terminal, puts the slave in raw mode and makes the master
 * non-blocking. The constructor's steps depend on each other: the slave can be opened only after
 * grantpt and unlockpt, and a failing step closes what is open, which leaves valid() false. The
 * slave descriptor kept here then serves the queries for line speed and unread bytes.
 */
#include "pseudo_terminal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace vandrel::tools::sim {

namespace {

struct SpeedCode {
    speed_t code;
    unsigned bitsPerSecond;
};

constexpr SpeedCode kSpeeds[] = {
    {B50, 50},     {B75, 75},       {B110, 110},     {B134, 134},     {B150, 150},       {B200, 200},
    {B300, 300},   {B600, 600},     {B1200, 1200},   {B1800, 1800},   {B2400, 2400},     {B4800, 4800},
    {B9600, 9600}, {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200}, {B230400, 230400},
};

unsigned toBitsPerSecond(speed_t code)
{
    for (const SpeedCode& speed : kSpeeds)
        if (speed.code == code)
            return speed.bitsPerSecond;
    // No valid baud code has rate 0, so an unlisted speed matches none.
    return 0;
}

speed_t toSpeedCode(unsigned bitsPerSecond)
{
    for (const SpeedCode& speed : kSpeeds)
        if (speed.bitsPerSecond == bitsPerSecond)
            return speed.code;
    // A rate missing from the table opens the port at 9600 instead of failing.
    return B9600;
}

std::string failure(const char* what)
{
    // Reads errno, so it must run before close(), whose own calls may change it.
    return std::string(what) + ": " + std::strerror(errno);
}

} // namespace

PseudoTerminal::PseudoTerminal(unsigned bitsPerSecond, std::string& error)
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) {
        error = failure("posix_openpt");
        return;
    }
    const char* name = nullptr;
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 || !(name = ::ptsname(master_))) {
        error = failure("cannot unlock the pseudo-terminal");
        close();
        return;
    }
    // Copied because ptsname's buffer may be overwritten by a later call.
    slavePath_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios settings{};
    if (slave_ < 0 || ::tcgetattr(slave_, &settings) != 0) {
        error = failure("cannot open the slave end");
        close();
        return;
    }
    // Echo or line editing on the slave would send the modem's own answers
    // back to it as input.
    ::cfmakeraw(&settings);
    // CLOCAL ignores the modem control lines; CREAD enables input.
    settings.c_cflag |= CLOCAL | CREAD;
    ::cfsetispeed(&settings, toSpeedCode(bitsPerSecond));
    ::cfsetospeed(&settings, toSpeedCode(bitsPerSecond));
    const int flags = ::fcntl(master_, F_GETFL);
    if (::tcsetattr(slave_, TCSANOW, &settings) != 0 || flags < 0 ||
        ::fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) {
        error = failure("cannot set up the pseudo-terminal");
        close();
    }
}

PseudoTerminal::~PseudoTerminal()
{
    close();
}

unsigned PseudoTerminal::lineBitsPerSecond() const
{
    termios settings{};
    if (slave_ < 0 || ::tcgetattr(slave_, &settings) != 0)
        return 0;
    const unsigned out = toBitsPerSecond(::cfgetospeed(&settings));
    const speed_t inCode = ::cfgetispeed(&settings);
    // An input speed of 0 means "the same as the output speed".
    const unsigned in = inCode == B0 ? out : toBitsPerSecond(inCode);
    return in == out ? out : 0;
}

int PseudoTerminal::unreadByClient() const
{
    int count = 0;
    // The slave's input queue holds what was written to the master, so asking the slave counts the
    // client's unread bytes.
    if (slave_ < 0 || ::ioctl(slave_, FIONREAD, &count) != 0)
        return 0;
    return count;
}

void PseudoTerminal::close()
{
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
    // Marks both as closed, so a second call, such as the destructor's, does nothing.
    slave_ = master_ = -1;
}

} // namespace vandrel::tools::sim
