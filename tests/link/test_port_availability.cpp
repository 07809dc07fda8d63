// Listing the ports opens a device only once the system has said, without an
// open, that it is a terminal: links in the port map to /dev/zero,
// /dev/urandom, a file, a FIFO, a folder or /dev/ptmx are never opened, at
// start or at a refresh of the list. Every open() of this process is recorded
// to show it.

#include "link/link_system.h"
#include "link/port_discovery.h"
#include "link/port_availability_platform.h"
#include "link/port_map.h"
#include "support/pseudo_terminal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdarg>
#include <mutex>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

using namespace vandrel;

namespace {

std::mutex openedLock;
std::vector<std::string> opened;

void recordOpen(const char* path)
{
    const std::lock_guard guard(openedLock);
    opened.emplace_back(path ? path : "");
}

// The paths opened since the last call.
QStringList takeOpened()
{
    const std::lock_guard guard(openedLock);
    QStringList paths;
    for (const std::string& path : opened)
        paths.append(QString::fromStdString(path));
    opened.clear();
    return paths;
}

using OpenFunction = int (*)(const char*, int, ...);

int forwardOpen(const char* path, int flags, va_list args)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE)
        mode = mode_t(va_arg(args, int));
    recordOpen(path);
    static const auto next = reinterpret_cast<OpenFunction>(::dlsym(RTLD_NEXT, "open"));
    return next(path, flags, mode);
}

} // namespace

// Every open of the program's own code in this process passes here first.
extern "C" int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const int fd = forwardOpen(path, flags, args);
    va_end(args);
    return fd;
}

extern "C" int open64(const char* path, int flags, ...) __attribute__((alias("open")));

class TestPortAvailability : public QObject {
    Q_OBJECT
private slots:
    void onlyTerminalsAreOpened()
    {
        QTemporaryDir data;
        const QString map = data.path() + "/ports/";
        QVERIFY(QDir().mkpath(map));
        QFile file(data.path() + "/file");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString fifo = data.path() + "/fifo";
        QCOMPARE(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
        QVERIFY(QDir().mkpath(data.path() + "/folder"));
        test::Pty pty;
        QVERIFY(!pty.slave.isEmpty());

        // Every other COMn leads nowhere.
        const QStringList untouchable = {"/dev/zero", "/dev/urandom", file.fileName(), fifo, data.path() + "/folder",
                                         "/dev/ptmx", "/dev/null"};
        for (int n = 1; n <= link::kMaxComNumber; ++n) {
            const QString target = n <= untouchable.size() ? untouchable.at(n - 1)
                : n == 20                                  ? pty.slave
                                                           : QStringLiteral("/nonexistent/tty");
            QVERIFY(QFile::link(target, map + QStringLiteral("com%1").arg(n)));
        }

        // The list as the window makes it, at start and at each refresh.
        QStringList portList;
        const auto listPorts = [&] {
            portList = link::scanPorts(data.path() + "/", link::LinkSystem::platform()).available;
        };
        takeOpened();
        listPorts();
        QStringList paths = takeOpened();
        QCOMPARE(portList, QStringList{"20"});
        // The recording sees the one open that is right.
        QVERIFY2(paths.contains(pty.slave), qPrintable(paths.join(' ')));
        for (const QString& target : untouchable)
            QVERIFY2(!paths.contains(target), qPrintable(target));

        listPorts();
        paths = takeOpened();
        QCOMPARE(portList, QStringList{"20"});
        QVERIFY2(paths.contains(pty.slave), qPrintable(paths.join(' ')));
        for (const QString& target : untouchable)
            QVERIFY2(!paths.contains(target), qPrintable(target));
    }

    // Terminals that are no ports (the controlling terminal, the console, the
    // pseudo-terminal multiplexer, whose open makes a new pseudo-terminal)
    // are not even opened; a pseudo-terminal's slave (on devpts, which sysfs
    // does not list) is offered.
    void terminalsThatAreNoPorts()
    {
        takeOpened();
        QVERIFY(!link::platform::portAvailable("/dev/tty"));
        QVERIFY(!link::platform::portAvailable("/dev/console"));
        QVERIFY(!link::platform::portAvailable("/dev/ptmx"));
        QVERIFY(!link::platform::portAvailable("/nonexistent/ttyUSB0"));
        QVERIFY(takeOpened().isEmpty());
        test::Pty pty;
        QVERIFY(link::platform::portAvailable(pty.slave.toStdString()));
    }
};

QTEST_GUILESS_MAIN(TestPortAvailability)
#include "test_port_availability.moc"
