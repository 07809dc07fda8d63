// The UUCP lock files of other programs: a lock that names a running process
// hides its port, at start and at every refresh of the list, and is never
// removed or rewritten, in every form in use and whatever its age; the open
// fails on it too. A lock of a process that has ended is taken over by the
// open, and the port's own lock goes with the port.

#include "link/link_system.h"
#include "link/port_discovery.h"
#include "link/port_availability_platform.h"
#include "link/port_map.h"
#include "link/system_serial_port.h"
#include "support/foreign_lock.h"
#include "support/pseudo_terminal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vandrel;
using test::ForeignLock;
using test::Form;
using test::lockContent;
using test::lockPathOf;
using test::Pty;
using test::RunningProcess;

namespace {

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

enum class Owner { Running, ThisProcess };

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

        // The list as the window makes it, at start and at each refresh.
        QStringList portList;
        const auto listPorts = [&] {
            portList = link::scanPorts(data.path() + "/", link::LinkSystem::platform()).available;
        };
        listPorts();
        QCOMPARE(portList, QStringList{"7"});
        QVERIFY(lock.untouched());
        listPorts();
        QCOMPARE(portList, QStringList{"7"});
        QVERIFY(lock.untouched());
        expectInUse(device);
        QVERIFY(lock.untouched());
        // Once the program has ended, its lock holds the port no more (unless
        // it names no process at all).
        if (owner == Owner::Running) {
            ::kill(other.pid, SIGKILL);
            ::waitpid(other.pid, nullptr, 0);
            listPorts();
            QCOMPARE(portList, form == Form::Garbage ? QStringList{"7"} : QStringList({"3", "7"}));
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
            ForeignLock stale(lockPath, lockContent(form, test::endedProcess()), 3600);
            // The list as the window makes it, at start and at each refresh.
            QStringList portList;
            const auto listPorts = [&] {
                portList = link::scanPorts(data.path() + "/", link::LinkSystem::platform()).available;
            };
            listPorts();
            QCOMPARE(portList, QStringList{"3"});
            listPorts();
            QCOMPARE(portList, QStringList{"3"});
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
