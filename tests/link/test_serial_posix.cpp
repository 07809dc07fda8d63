// The real serial layer on pseudo-terminals: port discovery through the port
// map (a held port is not offered).

#include "link/link_system.h"
#include "link/port_discovery.h"
#include "link/port_map.h"
#include "support/pseudo_terminal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace vandrel;
using test::Pty;

namespace {

// A data folder whose port map names every COMn: the given ones to devices,
// the rest to nothing, so the machine's own serial ports stay out of the test.
void mapPorts(const QString& dataFolder, const QHash<int, QString>& devices)
{
    QDir().mkpath(dataFolder + "/ports");
    for (int n = 1; n <= link::kMaxComNumber; ++n)
        QFile::link(devices.value(n, "/nonexistent/tty"), QStringLiteral("%1/ports/com%2").arg(dataFolder).arg(n));
}

} // namespace

class TestSerialPosix : public QObject {
    Q_OBJECT
private slots:
    void portMapDefaults_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("device");
        QTest::newRow("COM1") << 1 << "/dev/ttyUSB0";
        QTest::newRow("COM16") << 16 << "/dev/ttyUSB15";
        QTest::newRow("COM17") << 17 << "/dev/ttyACM0";
        QTest::newRow("COM33") << 33 << "/dev/ttyS0";
        QTest::newRow("COM48") << 48 << "/dev/ttyS15";
        QTest::newRow("COM49") << 49 << "";
        QTest::newRow("COM51") << 51 << "";
        QTest::newRow("COM0") << 0 << "";
    }
    void portMapDefaults()
    {
        QFETCH(int, n);
        QFETCH(QString, device);
        QTemporaryDir empty;
        QCOMPARE(link::devicePathForCom(n, empty.path() + "/"), device);
    }

    // The whole map read at once names the devices that asking port by port
    // names: links absolute, relative, dangling and into a folder, and names
    // that only look like a port's.
    void portMapReadAtOnceAgreesWithPortByPort()
    {
        QTemporaryDir data;
        const QString map = data.path() + "/ports";
        QVERIFY(QDir().mkpath(map + "/folder"));
        QVERIFY(QFile::link("/dev/null", map + "/com3"));
        QVERIFY(::symlink("../elsewhere/tty5", qPrintable(map + "/com5")) == 0);
        QVERIFY(QFile::link("/nonexistent/tty", map + "/com17"));
        QVERIFY(QFile::link(map + "/folder", map + "/com20"));
        QVERIFY(QFile::link("/dev/null", map + "/com50"));
        QFile plain(map + "/com34"); // not a link: the standard device
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        for (const char* lookalike : {"com03", "com51", "com0", "COM4", "com4x", "com"})
            QVERIFY(QFile::link("/dev/lookalike", map + "/" + lookalike));

        const QStringList folders = {data.path() + "/", data.path(), QString(), data.path() + "/absent/"};
        for (const QString& folder : folders) {
            QStringList portByPort;
            for (int n = 1; n <= link::kMaxComNumber; ++n)
                portByPort.append(link::devicePathForCom(n, folder));
            QCOMPARE(link::devicePathsForComs(folder), portByPort);
        }
        const QStringList mapped = link::devicePathsForComs(data.path() + "/");
        QCOMPARE(mapped.at(2), "/dev/null");
        QCOMPARE(mapped.at(3), "/dev/ttyUSB3");
        QCOMPARE(mapped.at(4), QDir::cleanPath(data.path() + "/elsewhere/tty5"));
        QCOMPARE(mapped.at(33), "/dev/ttyS1");
        QCOMPARE(mapped.at(49), "/dev/null");
    }

    void discoveryListsOnlyPortsThatCanBeOpened()
    {
        Pty three, five, seven;
        QVERIFY(!three.slave.isEmpty() && !five.slave.isEmpty() && !seven.slave.isEmpty());
        // COM5 is held exclusively by another program.
        const int held = ::open(five.slave.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        QVERIFY(held >= 0);
        QCOMPARE(::ioctl(held, TIOCEXCL), 0);

        QTemporaryDir data;
        mapPorts(data.path(), {{3, three.slave}, {5, five.slave}, {7, seven.slave}});
        QCOMPARE(link::devicePathForCom(3, data.path() + "/"), three.slave);

        QCOMPARE(link::scanPorts(data.path() + "/", link::LinkSystem::platform()).available, QStringList({"3", "7"}));
        ::close(held);
    }

    void noFreePortLeavesTheGroupEmpty()
    {
        QTemporaryDir data;
        mapPorts(data.path(), {});
        QVERIFY(link::scanPorts(data.path() + "/", link::LinkSystem::platform()).available.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSerialPosix)
#include "test_serial_posix.moc"
