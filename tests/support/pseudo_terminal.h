#pragma once
// A pseudo-terminal standing in for a serial device: the port opens its
// slave side, the test reads and writes the master side (POSIX only).

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

namespace vandrel::test {

struct Pty {
    int master = -1;
    QString slave; // the device path; empty when no pseudo-terminal could be had

    // `masterFlags`: extra open flags of the master side, O_NONBLOCK say.
    explicit Pty(int masterFlags = 0)
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | masterFlags);
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
            slave = QString::fromLocal8Bit(::ptsname(master));
    }
    ~Pty() { hangUp(); }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // Closes the master side: to the port the device is gone.
    void hangUp()
    {
        if (master >= 0)
            ::close(master);
        master = -1;
    }

    // What the port sent, waiting up to a second for `size` bytes.
    QByteArray receive(int size)
    {
        QByteArray got;
        for (int i = 0; i < 20 && got.size() < size; ++i) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) {
                char buffer[256];
                const ssize_t n = ::read(master, buffer, sizeof buffer);
                if (n > 0)
                    got.append(buffer, int(n));
            }
        }
        return got;
    }
};

} // namespace vandrel::test
