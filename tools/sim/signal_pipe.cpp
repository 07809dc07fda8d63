/*
 * The handler writes the signal's number as one byte into a pipe, and takeSignal reads it back
 * outside the handler, where any call is allowed.
 */
#include "signal_pipe.h"

#include <cerrno>
#include <csignal>
#include <initializer_list>

#include <fcntl.h>
#include <unistd.h>

namespace vandrel::tools::sim {

namespace {

int writeEnd = -1;

extern "C" void onSignal(int signal)
{
    // The interrupted code may be about to read errno.
    const int savedErrno = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(writeEnd, &byte, 1);
    errno = savedErrno;
}

} // namespace

int installSignalPipe()
{
    static int readEnd = -1;
    if (readEnd >= 0)
        return readEnd;
    int fds[2];
    // Non-blocking, so a full pipe cannot hang the handler and an empty one makes takeSignal
    // return 0.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return -1;
    // Must be set before a handler can run.
    writeEnd = fds[1];
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGUSR1})
        if (::sigaction(signal, &action, nullptr) != 0)
            return -1;
    std::signal(SIGPIPE, SIG_IGN);
    readEnd = fds[0];
    return readEnd;
}

int takeSignal(int signalFd)
{
    char byte = 0;
    ssize_t n;
    do
        n = ::read(signalFd, &byte, 1);
    while (n < 0 && errno == EINTR);
    return n == 1 ? static_cast<unsigned char>(byte) : 0;
}

} // namespace vandrel::tools::sim
