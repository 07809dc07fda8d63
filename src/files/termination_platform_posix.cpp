#include "files/termination_platform.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace vandrel::files::platform {

namespace {

int pipeEnds[2] = {-1, -1};

// Only what is safe in a signal handler: one byte into the pipe, the
// caller's errno left as it was.
extern "C" void noteRequest(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}

} // namespace

int watchTerminationRequests()
{
    if (pipeEnds[0] >= 0)
        return pipeEnds[0];
    if (::pipe(pipeEnds) != 0)
        return -1;
    for (int fd : pipeEnds) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    struct sigaction action = {};
    action.sa_handler = noteRequest;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
    return pipeEnds[0];
}

bool takeTerminationRequests(int fd)
{
    bool any = false;
    char buffer[64];
    while (::read(fd, buffer, sizeof buffer) > 0)
        any = true;
    return any;
}

bool watchConsoleRequests(void (*)())
{
    // Ctrl-C comes as SIGINT here, which watchTerminationRequests takes.
    return false;
}

} // namespace vandrel::files::platform
