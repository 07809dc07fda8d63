#include "help/help_platform.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vandrel::help {

namespace {

using Outcome = PlatformStartResult::Outcome;

PlatformStartResult failedWith(int error)
{
    return {Outcome::Failed, std::strerror(error)};
}

// What an error of execv means for the user.
PlatformStartResult notRun(int error, const char* path)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR: return {Outcome::Missing, {}};
    case ENOEXEC:
    case EISDIR:
    case ELIBBAD: return {Outcome::NotExecutable, {}};
    case EACCES: {
        // The same error for a file without execute permission and for one
        // on a file system mounted without execution: only the first is
        // mended on the file itself.
        struct stat info {};
        if (::stat(path, &info) == 0 && (!S_ISREG(info.st_mode) || ::access(path, X_OK) != 0))
            return {Outcome::NotExecutable, {}};
        return {Outcome::Denied, {}};
    }
    case EPERM: return {Outcome::Denied, {}};
    default: return failedWith(error);
    }
}

} // namespace

PlatformStartResult platformStartHelp(const std::string& utf8Path, std::uintptr_t /*ownerWindow*/)
{
    // Linux file names are UTF-8, as Qt assumes too.
    const char* const path = utf8Path.c_str();
    char* const argv[] = {const_cast<char*>(path), nullptr};

    // The program runs in a grandchild, so that nobody waits for it and it
    // outlives this program; the child ends at once and is waited for here.
    // The grandchild reports a failed execv through the pipe; a successful
    // one closes the pipe (close-on-exec), which reads as its end. Between
    // fork and execv only async-signal-safe calls are made.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return failedWith(errno);
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return failedWith(error);
    }
    if (child == 0) {
        ::close(report[0]);
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild > 0)
            ::_exit(0);
        if (grandchild == 0)
            ::execv(path, argv);
        // Only a failed fork or execv comes here.
        const int error = errno;
        [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == ssize_t(sizeof error))
        return notRun(error, path);
    return {Outcome::Started, {}};
}

} // namespace vandrel::help
