// The UUCP lock files of other programs: a lock that names a running process
// hides its port, at start and at every refresh of the list, and is never
// removed or rewritten, in every form in use and whatever its age; the open
// fails on it too. A lock of a process that has ended is taken over by the
// open, and the port's own lock goes with the port.

#include "fake_link.h"
#include "link/port_availability_platform.h"
#include "link/port_map.h"
#include "link/serial_lock_platform.h"
#include "link/system_serial_port.h"
#include "support/pseudo_terminal.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vandrel;
using test::Pty;

namespace {

// Another program that runs while the test does (and not a moment longer).
struct RunningProcess {
    pid_t pid = ::fork();
    RunningProcess()
    {
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            for (;;)
                ::pause();
        }
    }
    ~RunningProcess()
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    RunningProcess(const RunningProcess&) = delete;
    RunningProcess& operator=(const RunningProcess&) = delete;
};

pid_t endedProcess()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

enum class Form { Ascii, Minicom, Qt, Binary, Garbage };

// The lock file's content in the form of the programs that write it.
QByteArray lockContent(Form form, qint64 pid)
{
    switch (form) {
    case Form::Ascii: return QString::asprintf("%10lld\n", pid).toLatin1();
    case Form::Minicom: return QString::asprintf("%10lld minicom root\n", pid).toLatin1();
    case Form::Qt: {
        // What QLockFile itself writes, for that process.
        QTemporaryDir folder;
        QLockFile lock(folder.filePath("LCK..ttyUSB0"));
        if (!lock.tryLock(0))
            return {};
        QFile file(folder.filePath("LCK..ttyUSB0"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QByteArray content = file.readAll();
        return QByteArray::number(pid) + content.mid(content.indexOf('\n'));
    }
    case Form::Binary: {
        const qint32 number = qint32(pid);
        return QByteArray(reinterpret_cast<const char*>(&number), sizeof number);
    }
    case Form::Garbage: return "not a process\n";
    }
    return {};
}

// A lock file of another program; gone again with the test.
struct ForeignLock {
    QString path;
    QByteArray content;
    struct stat before {};

    ForeignLock(const QString& lockPath, const QByteArray& lockContent, qint64 ageSeconds)
        : path(lockPath), content(lockContent)
    {
        QFile file(path);
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
        QCOMPARE(file.write(content), content.size());
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
        file.close();
        QCOMPARE(::stat(path.toLocal8Bit().constData(), &before), 0);
    }
    ~ForeignLock() { QFile::remove(path); }
    ForeignLock(const ForeignLock&) = delete;
    ForeignLock& operator=(const ForeignLock&) = delete;

    // Neither removed nor written, nor made anew.
    bool untouched() const
    {
        QFile file(path);
        struct stat now {};
        return file.open(QIODevice::ReadOnly) && file.readAll() == content &&
            ::stat(path.toLocal8Bit().constData(), &now) == 0 && now.st_ino == before.st_ino &&
            now.st_mtim.tv_sec == before.st_mtim.tv_sec && now.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
    }
};

// Where other programs lock `device`: the folder that our own lock would go
// into, named after the device.
QString lockPathOf(const QString& device)
{
    return QString::fromStdString(link::platform::serialLockPath(device.toStdString()));
}

QByteArray ourLock()
{
    return QString::asprintf("%10ld\n", long(::getpid())).toLatin1();
}

void expectInUse(const QString& device)
{
    link::SystemSerialPort port([device](int) { return device; });
    port.setComNumber(3);
    try {
        port.open();
        QFAIL("opened a port that another program has locked");
    } catch (const link::PortOpenError& e) {
        QVERIFY(e.failure().has_value());
        QCOMPARE(e.failure()->reason, link::PortOpenFailure::Reason::InUse);
    }
}

enum class Owner { Running, ThisProcess, Ended };

} // namespace

Q_DECLARE_METATYPE(Form)
Q_DECLARE_METATYPE(Owner)

class TestSerialLock : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        Pty pty;
        if (lockPathOf(pty.slave).isEmpty())
            QSKIP("no lock folder is open to this user");
    }

    // clang-format off
    void lockOfARunningProcessHidesItsPort_data()
    {
        QTest::addColumn<Form>("form");
        QTest::addColumn<Owner>("owner");
        QTest::addColumn<qint64>("ageSeconds");
        QTest::addColumn<QString>("where");
        const qint64 hours = 3 * 3600;
        QTest::newRow("ASCII, fresh") << Form::Ascii << Owner::Running << qint64(0) << "";
        QTest::newRow("ASCII, 3 h old") << Form::Ascii << Owner::Running << hours << "";
        QTest::newRow("minicom's, 3 h old") << Form::Minicom << Owner::Running << hours << "";
        QTest::newRow("Qt's, 3 h old") << Form::Qt << Owner::Running << hours << "";
        QTest::newRow("binary, 3 h old") << Form::Binary << Owner::Running << hours << "";
        QTest::newRow("ASCII, of this very process") << Form::Ascii << Owner::ThisProcess << hours << "";
        QTest::newRow("minicom's, in /tmp") << Form::Minicom << Owner::Running << hours << "/tmp";
        QTest::newRow("ASCII, under the device's own name behind a link") << Form::Ascii << Owner::Running << hours
                                                                          << "link";
        QTest::newRow("naming no process") << Form::Garbage << Owner::Running << hours << "";
    }
    // clang-format on
    void lockOfARunningProcessHidesItsPort()
    {
        QFETCH(Form, form);
        QFETCH(Owner, owner);
        QFETCH(qint64, ageSeconds);
        QFETCH(QString, where);
        Pty three, seven;
        QTemporaryDir data;
        QVERIFY(QDir().mkpath(data.path() + "/ports"));
        for (int n = 1; n <= link::kMaxComNumber; ++n)
            QVERIFY(QFile::link("/nonexistent/tty", data.path() + QStringLiteral("/ports/com%1").arg(n)));
        // Through a link, as a map to /dev/serial/by-id does; the other
        // program opened the device itself.
        QString device = three.slave;
        if (where == "link") {
            device = data.path() + "/usb-adapter";
            QVERIFY(QFile::link(three.slave, device));
        }
        QVERIFY(QFile::remove(data.path() + "/ports/com3") && QFile::link(device, data.path() + "/ports/com3"));
        QVERIFY(QFile::remove(data.path() + "/ports/com7") && QFile::link(seven.slave, data.path() + "/ports/com7"));

        RunningProcess other;
        const qint64 pid = owner == Owner::ThisProcess ? ::getpid() : other.pid;
        const QString lockPath = where == "/tmp" ? "/tmp/LCK.." + three.slave.mid(5).replace('/', '_')
                                                 : lockPathOf(three.slave);
        ForeignLock lock(lockPath, lockContent(form, pid), ageSeconds);
        QVERIFY(!lock.content.isEmpty());

        test::LinkFixture f{QStringList{}};
        f.link.setDataFolder(data.path() + "/");
        f.link.listPorts();
        QCOMPARE(f.link.state().portList, QStringList{"7"});
        QVERIFY(lock.untouched());
        f.link.refreshPorts();
        QCOMPARE(f.link.state().portList, QStringList{"7"});
        QVERIFY(lock.untouched());
        expectInUse(device);
        QVERIFY(lock.untouched());
        // Once the program has ended, its lock holds the port no more (unless
        // it names no process at all).
        if (owner == Owner::Running) {
            ::kill(other.pid, SIGKILL);
            ::waitpid(other.pid, nullptr, 0);
            f.link.refreshPorts();
            QCOMPARE(f.link.state().portList, form == Form::Garbage ? QStringList{"7"} : QStringList({"3", "7"}));
            QVERIFY(lock.untouched());
        }
    }

    // Listing leaves the lock of an ended process alone; the open takes it
    // over, and its own lock goes with the port.
    void lockOfAnEndedProcessIsTakenOverByTheOpen_data()
    {
        QTest::addColumn<Form>("form");
        QTest::newRow("ASCII") << Form::Ascii;
        QTest::newRow("binary") << Form::Binary;
    }
    void lockOfAnEndedProcessIsTakenOverByTheOpen()
    {
        QFETCH(Form, form);
        Pty three;
        QTemporaryDir data;
        QVERIFY(QDir().mkpath(data.path() + "/ports"));
        for (int n = 1; n <= link::kMaxComNumber; ++n)
            QVERIFY(QFile::link(n == 3 ? three.slave : "/nonexistent/tty",
                                data.path() + QStringLiteral("/ports/com%1").arg(n)));
        const QString lockPath = lockPathOf(three.slave);
        {
            ForeignLock stale(lockPath, lockContent(form, endedProcess()), 3600);
            test::LinkFixture f{QStringList{}};
            f.link.setDataFolder(data.path() + "/");
            f.link.listPorts();
            QCOMPARE(f.link.state().portList, QStringList{"3"});
            f.link.refreshPorts();
            QCOMPARE(f.link.state().portList, QStringList{"3"});
            QVERIFY(stale.untouched());

            link::SystemSerialPort port([&](int) { return three.slave; });
            port.open();
            QVERIFY(port.isOpen());
            QFile file(lockPath);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), ourLock());
            // Held now: not listed, not opened a second time.
            QVERIFY(!link::platform::portAvailable(three.slave.toStdString()));
            expectInUse(three.slave);
            port.close();
            QVERIFY(!QFile::exists(lockPath));
        }
    }
};

QTEST_GUILESS_MAIN(TestSerialLock)
#include "test_serial_lock.moc"
