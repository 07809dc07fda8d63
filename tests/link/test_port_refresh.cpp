// The port list made again while the program runs: it follows the devices
// and the port map, keeps the user's choice, and loses the open port once
// when its device goes.

#include "fake_link.h"

#include "link/port_map.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace vandrel;

namespace {

// A link over fakes and a machine whose devices come and go. The port map
// lives in a data folder of its own; without links COMn is the default device.
struct Machine : test::LinkFixture {
    QTemporaryDir data;
    QSet<QString> devices;

    explicit Machine(const QList<int>& ports) : LinkFixture(QStringList{}, devicesOf(this))
    {
        link.setDataFolder(data.path() + "/");
        port.dataFolder = data.path() + "/";
        QDir().mkpath(data.path() + "/ports");
        for (int n : ports)
            plug(n);
        link.listPorts();
    }
    // The link asks this machine (constructed later than the link; the
    // questions come only after).
    static link::LinkSystem devicesOf(Machine* machine)
    {
        link::LinkSystem system;
        // Our own open port is held, as on the real machine.
        system.portAvailable = [machine](const QString& path) {
            return machine->devices.contains(path) && path != machine->port.devicePath();
        };
        system.devicePresent = [machine](const QString& path) { return machine->devices.contains(path); };
        return system;
    }
    QString device(int n) const { return link::devicePathForCom(n, data.path() + "/"); }
    void plug(int n) { devices.insert(device(n)); }
    void pull(int n) { devices.remove(device(n)); }
    void mapTo(int n, const QString& target)
    {
        QFile::remove(QStringLiteral("%1/ports/com%2").arg(data.path()).arg(n));
        if (!target.isEmpty())
            QVERIFY(QFile::link(target, QStringLiteral("%1/ports/com%2").arg(data.path()).arg(n)));
    }
    void click(const QString& number) { comPorts.clickItem(int(comPorts.items().indexOf(number))); }
    QString selected() const { return comPorts.itemText(comPorts.itemIndex()); }
};

} // namespace

class TestPortRefresh : public QObject {
    Q_OBJECT
private slots:
    void listFollowsTheDevicesAndKeepsTheChoice()
    {
        Machine f({3, 7});
        QCOMPARE(f.comPorts.items(), QStringList({"3", "7"}));
        f.click("7");
        QVERIFY(f.port.isOpen() && f.timer.enabled());

        // A device before the chosen one: the choice moves with its port,
        // and nothing is clicked (the handshake under way goes on).
        f.plug(5);
        f.link.refreshPorts();
        QCOMPARE(f.comPorts.items(), QStringList({"3", "5", "7"}));
        QCOMPARE(f.link.state().portList, f.comPorts.items());
        QCOMPARE(f.selected(), "7");
        f.pull(3);
        f.plug(12);
        f.link.refreshPorts();
        QCOMPARE(f.comPorts.items(), QStringList({"5", "7", "12"}));
        QCOMPARE(f.selected(), "7");

        QCOMPARE(f.port.opens, 1);
        QVERIFY(f.port.isOpen() && f.port.comNumber() == 7 && f.timer.enabled());
        QVERIFY(f.view.errors.isEmpty() && f.view.infos.isEmpty());
    }

    // clang-format off
    void openPortThatGoesIsLostOnce_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("reason");
        QTest::newRow("device pulled") << 7 << "pull" << "gone %1";
        QTest::newRow("link removed") << 49 << "unlink" << "remapped COM49 from %1";
        QTest::newRow("link moved elsewhere") << 7 << "relink" << "remapped COM7 from %1";
    }
    // clang-format on
    void openPortThatGoesIsLostOnce()
    {
        QFETCH(int, port);
        QFETCH(QString, how);
        QFETCH(QString, reason);
        Machine f({3});
        f.mapTo(49, f.data.path() + "/usb-adapter");
        f.plug(7);
        f.plug(49);
        f.link.refreshPorts();
        QCOMPARE(f.comPorts.items(), QStringList({"3", "7", "49"}));
        f.click(QString::number(port));
        const QString opened = f.port.devicePath();
        QCOMPARE(opened, f.device(port));

        if (how == "pull") {
            f.pull(port);
        } else if (how == "unlink") {
            f.mapTo(port, {});
        } else {
            f.plug(9); // COM7 now names the device of COM9, which is there
            f.mapTo(port, f.device(9));
        }
        f.link.refreshPorts();
        QCOMPARE(f.view.errors, QStringList{QStringLiteral("lost COM%1\n").arg(port) + reason.arg(opened)});
        QVERIFY(!f.port.isOpen() && !f.timer.enabled() && !f.link.busy());
        QCOMPARE(f.comPorts.itemIndex(), -1);
        QVERIFY(!f.comPorts.items().contains(QString::number(port)) || how == "relink");

        // The port's own failure and the next look at the devices find it
        // lost already.
        f.port.onError("Input/output error");
        f.link.refreshPorts();
        QCOMPARE(f.view.errors.size(), 1);
        // The port is usable again where it is listed.
        if (how == "relink") {
            f.click(QString::number(port));
            QCOMPARE(f.port.devicePath(), f.device(9));
        }
    }

    // A port chosen but not open (its open failed): it goes from the list
    // without a word, as nothing was lost.
    void chosenPortThatFailedToOpenGoesQuietly()
    {
        Machine f({3, 7});
        f.port.failOpen = {7};
        f.click("7");
        QCOMPARE(f.view.errors.size(), 1);
        QCOMPARE(f.selected(), "7");
        f.pull(7);
        f.link.refreshPorts();
        QCOMPARE(f.comPorts.items(), QStringList{"3"});
        QCOMPARE(f.comPorts.itemIndex(), -1);
        QCOMPARE(f.view.errors.size(), 1);
        QCOMPARE(f.port.opens, 0);
    }

    // Unlike the list made at start-up, which keeps what it has when it finds
    // no port, a list made again empties with the last device gone.
    void lastDeviceGoneEmptiesTheList()
    {
        Machine f({3});
        f.pull(3);
        f.link.refreshPorts();
        QVERIFY(f.comPorts.items().isEmpty());
        QVERIFY(f.link.state().portList.isEmpty());
        QVERIFY(f.view.errors.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPortRefresh)
#include "test_port_refresh.moc"
