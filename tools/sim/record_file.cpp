/*
 * Keeps one append-mode descriptor and writes each record with a single call, repeated only when a
 * signal interrupts it.
 */
#include "record_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace vandrel::tools::sim {

RecordFile::~RecordFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::string RecordFile::open(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return "cannot open " + path + ": " + std::strerror(errno);
    // The old file is closed only now, so a failed open leaves it in use.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
    return {};
}

bool RecordFile::append(const std::string& line)
{
    if (fd_ < 0)
        return false;
    const std::string text = line + "\n";
    ssize_t n;
    do
        n = ::write(fd_, text.data(), text.size());
    while (n < 0 && errno == EINTR);
    // A short write counts as failure.
    return n == static_cast<ssize_t>(text.size());
}

} // namespace vandrel::tools::sim
