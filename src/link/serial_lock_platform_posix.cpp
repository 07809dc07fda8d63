#include "link/serial_lock_platform.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace vandrel::link::platform {

namespace {

// Where serial programs put their lock files, in the order in which they
// (QSerialPort among them) take the first one they may write; a lock of
// another program may lie in any of them. On Debian /var/lock is /run/lock.
std::vector<std::string> lockFolders()
{
    static const char* const kFolders[] = {"/var/lock", "/etc/locks", "/var/spool/locks",  "/var/spool/uucp",
                                           "/tmp",      "/var/tmp",   "/var/lock/lockdev", "/run/lock"};
    std::vector<std::string> folders;
    std::vector<std::string> seen;
    for (const char* folder : kFolders) {
        char* real = ::realpath(folder, nullptr);
        if (!real)
            continue;
        const std::string canonical(real);
        std::free(real);
        if (std::find(seen.begin(), seen.end(), canonical) != seen.end())
            continue;
        seen.push_back(canonical);
        folders.emplace_back(folder);
    }
    return folders;
}

// "LCK.." and the device's name below /dev, a '/' in it as '_'.
std::string lockName(const std::string& devicePath)
{
    std::string name = devicePath.rfind("/dev/", 0) == 0 ? devicePath.substr(5) : devicePath;
    std::replace(name.begin(), name.end(), '/', '_');
    return "LCK.." + name;
}

// The names another program may have locked the device under: the device's
// own (through every link, as a terminal program opening /dev/ttyUSB0 names
// it), first, then the one the path gives.
std::vector<std::string> lockNames(const std::string& devicePath)
{
    std::vector<std::string> names;
    if (char* real = ::realpath(devicePath.c_str(), nullptr)) {
        names.push_back(lockName(real));
        std::free(real);
    }
    const std::string given = lockName(devicePath);
    if (std::find(names.begin(), names.end(), given) == names.end())
        names.push_back(given);
    return names;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The process a lock file names, 0 for none. ASCII forms begin with the
// number, right-aligned in ten places or not, followed by the end, a line
// break or a space (minicom's "      1234 minicom root", Qt's "1234\nprog\n
// host\n..."); the oldest form is the number as four binary bytes.
long long lockFilePid(std::string_view content)
{
    std::size_t i = 0;
    while (i < content.size() && (content[i] == ' ' || content[i] == '\t'))
        ++i;
    long long pid = 0;
    std::size_t digits = 0;
    while (i < content.size() && content[i] >= '0' && content[i] <= '9' && digits < 12) {
        pid = pid * 10 + (content[i] - '0');
        ++i;
        ++digits;
    }
    if (digits > 0 && (i == content.size() || isSpace(content[i])))
        return pid;
    if (content.size() == sizeof(std::int32_t)) {
        std::int32_t binary = 0;
        std::memcpy(&binary, content.data(), sizeof binary);
        return binary > 0 ? binary : 0;
    }
    return 0;
}

bool processRunning(long long pid)
{
    if (pid <= 0 || pid > INT_MAX)
        return false;
    // A process of another user is running too: we may only not signal it.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

enum class LockState {
    Absent, // no such file
    Held,   // names a running process, or no process that we can read
    Ended,  // names a process that has ended
};

// What the lock file at `path` says; its process in `pid` when it names one.
LockState lockState(const std::string& path, long long* pid = nullptr)
{
    // Not blocking on a FIFO of that name; never becoming its terminal.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? LockState::Absent : LockState::Held;
    char buffer[128];
    ssize_t n;
    do
        n = ::read(fd, buffer, sizeof buffer);
    while (n < 0 && errno == EINTR);
    ::close(fd);
    // A file being written (made, not filled yet), unreadable or in a form
    // we do not know is another program's all the same: never ours to remove.
    const long long owner = n > 0 ? lockFilePid(std::string_view(buffer, std::size_t(n))) : 0;
    if (pid)
        *pid = owner;
    if (owner <= 0)
        return LockState::Held;
    return processRunning(owner) ? LockState::Held : LockState::Ended;
}

bool folderWritable(const std::string& folder)
{
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// Makes `path` holding this process's number in the ASCII (HDB) form, only
// where no file of that name is: errno EEXIST when one is.
bool createLockFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    char text[16];
    const int size = std::snprintf(text, sizeof text, "%10ld\n", long(::getpid()));
    ssize_t written;
    do
        written = ::write(fd, text, std::size_t(size));
    while (written < 0 && errno == EINTR);
    const bool complete = written == size && ::close(fd) == 0;
    if (!complete) {
        if (written != size)
            ::close(fd);
        ::unlink(path.c_str());
        errno = EIO;
    }
    return complete;
}

class LockFile final : public SerialLock {
public:
    explicit LockFile(std::string path) : path_(std::move(path)) {}
    ~LockFile() override
    {
        // Removed only while it is still ours.
        long long pid = 0;
        lockState(path_, &pid);
        if (pid == ::getpid())
            ::unlink(path_.c_str());
    }
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

private:
    std::string path_;
};

} // namespace

bool serialLockHeld(const std::string& devicePath)
{
    const std::vector<std::string> names = lockNames(devicePath);
    for (const std::string& folder : lockFolders())
        for (const std::string& name : names)
            if (lockState(folder + '/' + name) == LockState::Held)
                return true;
    return false;
}

std::string serialLockPath(const std::string& devicePath)
{
    for (const std::string& folder : lockFolders())
        if (folderWritable(folder))
            return folder + '/' + lockNames(devicePath).front();
    return {};
}

bool takeSerialLock(const std::string& devicePath, std::unique_ptr<SerialLock>& lock)
{
    lock.reset();
    if (serialLockHeld(devicePath))
        return false;
    const std::string path = serialLockPath(devicePath);
    if (path.empty())
        return true;
    // Another program may lock the device meanwhile, or a lock of an ended
    // one may lie there: looked at again each time the file is there.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (createLockFile(path)) {
            lock = std::make_unique<LockFile>(path);
            return true;
        }
        if (errno != EEXIST)
            return true; // the folder takes no file of ours after all
        switch (lockState(path)) {
        case LockState::Held: return false;
        case LockState::Ended: ::unlink(path.c_str()); break;
        case LockState::Absent: break;
        }
    }
    return false;
}

} // namespace vandrel::link::platform
