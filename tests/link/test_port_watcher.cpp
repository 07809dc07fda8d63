// The watch on the port map and the device folders: a link added or removed,
// a folder that appears later, a device behind a link, a burst told once.

#include "link/port_watcher.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using vandrel::link::PortWatcher;

namespace {

// Well above the burst's settling time, well below the 2 s the user waits.
constexpr int kToldWithinMs = 2000;

void writeFile(const QString& path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

// A watch on a data folder of its own with an empty port map.
struct WatchedMap {
    QTemporaryDir data;
    PortWatcher watcher;
    QSignalSpy told{&watcher, &PortWatcher::portsChanged};
    WatchedMap()
    {
        QDir().mkpath(data.path() + "/ports");
        watcher.watch(data.path() + "/");
    }
    QString link(int n) const { return QStringLiteral("%1/ports/com%2").arg(data.path()).arg(n); }
};

} // namespace

class TestPortWatcher : public QObject {
    Q_OBJECT
private slots:
    void linkAddedAndRemovedIsToldOnceEach()
    {
        WatchedMap m;
        QVERIFY(QFile::link(m.data.path() + "/tty-elsewhere", m.link(49)));
        QTRY_COMPARE_WITH_TIMEOUT(m.told.count(), 1, kToldWithinMs);
        QVERIFY(QFile::remove(m.link(49)));
        QTRY_COMPARE_WITH_TIMEOUT(m.told.count(), 2, kToldWithinMs);
        // Its own work (looking at the map again) raises nothing further.
        QTest::qWait(4 * PortWatcher::SettleMs);
        QCOMPARE(m.told.count(), 2);
    }

    void burstIsToldOnce()
    {
        WatchedMap m;
        for (int n = 1; n <= 20; ++n)
            QVERIFY(QFile::link("/nonexistent/tty", m.link(n)));
        QTRY_COMPARE_WITH_TIMEOUT(m.told.count(), 1, kToldWithinMs);
        QTest::qWait(4 * PortWatcher::SettleMs);
        QCOMPARE(m.told.count(), 1);
    }

    // A fresh machine has no data folder yet: the map made afterwards,
    // folder by folder, is still seen.
    void portMapMadeAfterTheStart()
    {
        QTemporaryDir home;
        const QString data = home.path() + "/Hollin/Tarnfield/";
        PortWatcher watcher;
        watcher.watch(data);
        QSignalSpy told(&watcher, &PortWatcher::portsChanged);
        QVERIFY(QDir().mkpath(data + "ports"));
        QTRY_VERIFY_WITH_TIMEOUT(told.count() >= 1, kToldWithinMs);
        QVERIFY(watcher.watchedFolders().contains(QDir::cleanPath(data + "ports")));
        const int before = int(told.count());
        QVERIFY(QFile::link("/nonexistent/tty", data + "ports/com3"));
        QTRY_COMPARE_WITH_TIMEOUT(told.count(), before + 1, kToldWithinMs);
    }

    // The map may name a device that comes later (a link by the adapter's
    // serial number, made when it is plugged in), in a folder that may not
    // be there yet either.
    void deviceBehindALinkComesLater()
    {
        QTemporaryDir data;
        QVERIFY(QDir().mkpath(data.path() + "/ports"));
        const QString devices = data.path() + "/by-id";
        QVERIFY(QFile::link(devices + "/usb-adapter", data.path() + "/ports/com5"));
        PortWatcher watcher;
        watcher.watch(data.path() + "/");
        QSignalSpy told(&watcher, &PortWatcher::portsChanged);

        QVERIFY(QDir().mkpath(devices));
        QTRY_COMPARE_WITH_TIMEOUT(told.count(), 1, kToldWithinMs);
        QVERIFY(watcher.watchedFolders().contains(devices));
        writeFile(devices + "/usb-adapter");
        QTRY_COMPARE_WITH_TIMEOUT(told.count(), 2, kToldWithinMs);
        QVERIFY(QFile::remove(devices + "/usb-adapter"));
        QTRY_COMPARE_WITH_TIMEOUT(told.count(), 3, kToldWithinMs);
    }

    // A lost port or a device message from the system is told like a change
    // in the folders, after the burst; before the watch starts (no data
    // folder), nothing is.
    void changeKnownFromElsewhere()
    {
        PortWatcher watcher;
        QSignalSpy told(&watcher, &PortWatcher::portsChanged);
        watcher.deviceChanged();
        QTest::qWait(2 * PortWatcher::SettleMs);
        QCOMPARE(told.count(), 0);

        QTemporaryDir data;
        watcher.watch(data.path() + "/");
        watcher.deviceChanged();
        watcher.deviceChanged();
        QTRY_COMPARE_WITH_TIMEOUT(told.count(), 1, kToldWithinMs);
        QTest::qWait(2 * PortWatcher::SettleMs);
        QCOMPARE(told.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPortWatcher)
#include "test_port_watcher.moc"
