#include "files/file_access_platform.h"

#include "files/bounded_read.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vandrel::files::platform {
namespace {

FileAccess failure(int error)
{
    FileOutcome outcome = FileOutcome::Failed;
    if (error == ENOENT || error == ENOTDIR)
        outcome = FileOutcome::Missing;
    else if (error == EACCES || error == EPERM)
        outcome = FileOutcome::Denied;
    return {outcome, std::strerror(error)};
}

FileAccess notRegular()
{
    return {FileOutcome::NotRegular, {}};
}

// A closing descriptor, whose close a writer checks itself.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Reads until the file ends or `room` bytes are in.
bool readFully(int fd, char* into, std::size_t room, std::size_t* got)
{
    *got = 0;
    while (*got < room) {
        const ssize_t n = ::read(fd, into + *got, room - *got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        *got += std::size_t(n);
    }
    return true;
}

bool writeFully(int fd, const char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC; // a write that makes no progress would never end
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

bool syncFolder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Some file systems cannot sync a folder and say so with EINVAL.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

} // namespace

FileAccess readRegularFile(const std::filesystem::path& file, std::size_t limit,
                           const std::function<char*(std::size_t)>& buffer)
{
    // The type by name first: a FIFO or device is never opened (opening a
    // serial device alone can reset what hangs on it).
    struct stat named {};
    if (::stat(file.c_str(), &named) != 0)
        return failure(errno);
    if (!S_ISREG(named.st_mode))
        return notRegular();
    if (std::uintmax_t(named.st_size) > limit)
        return {FileOutcome::TooLarge, {}};

    // Without waiting, and checked again, in case the name was swapped meanwhile.
    Descriptor in;
    in.fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (in.fd < 0)
        return failure(errno);
    struct stat opened {};
    if (::fstat(in.fd, &opened) != 0)
        return failure(errno);
    if (!S_ISREG(opened.st_mode))
        return notRegular();
    if (std::uintmax_t(opened.st_size) > limit)
        return {FileOutcome::TooLarge, {}};

    // The file may grow while it is read: never past the limit.
    const auto readAll = [&](char* into, std::size_t room, std::size_t* got) {
        return readFully(in.fd, into, room, got);
    };
    const FileOutcome outcome = readBounded(readAll, std::size_t(opened.st_size), limit, buffer);
    return outcome == FileOutcome::Failed ? failure(errno) : FileAccess{outcome, {}};
}

FileAccess replaceRegularFile(const std::filesystem::path& file, const char* data, std::size_t size)
{
    // A link is followed to the file it names, which is replaced beside itself.
    std::filesystem::path target = file;
    struct stat link {};
    if (::lstat(file.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char* resolved = ::realpath(file.c_str(), nullptr);
        if (!resolved)
            return errno == ENOENT ? notRegular() : failure(errno);
        target = resolved;
        std::free(resolved);
    }
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        return failure(errno);
    if (exists && !S_ISREG(old.st_mode))
        return notRegular();
    // Like the old file's, the new file's owner may read it and write it; the
    // old file's permissions go over, and a new file gets the usual ones.
    if (exists && ::access(target.c_str(), W_OK) != 0)
        return failure(errno);

    std::filesystem::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    static std::atomic<unsigned> counter{0};
    Descriptor out;
    std::filesystem::path temporary;
    for (int attempt = 0; attempt < 100 && out.fd < 0; ++attempt) {
        temporary = folder /
            (target.filename().native() + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        out.fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (out.fd < 0 && errno != EEXIST)
            return failure(errno);
    }
    if (out.fd < 0)
        return failure(EEXIST);

    bool written = writeFully(out.fd, data, size);
    if (written && exists)
        written = ::fchmod(out.fd, old.st_mode & 07777) == 0;
    if (written)
        written = ::fsync(out.fd) == 0;
    int error = errno;
    const int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written && ::rename(temporary.c_str(), target.c_str()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return failure(error);
    }
    if (!syncFolder(folder))
        return failure(errno);
    return {FileOutcome::Ok, {}};
}

} // namespace vandrel::files::platform
