// The window's port list follows the hardware while it runs: pseudo-terminals
// linked into and out of the port map appear and go, in order and with their
// device as tooltip; a port locked by another program stays hidden; the
// chosen port stays chosen; the chosen port going is one lost-port message
// that says what happened to the device.

#include "link/port_map.h"
#include "support/data_folder.h"
#include "support/foreign_lock.h"
#include "support/pseudo_terminal.h"
#include "support/window_parts.h"
#include "ui/main_window.h"
#include "ui/radio_group.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace vandrel::ui;
using vandrel::link::kMaxComNumber;
using vandrel::test::Pty;

namespace {

// What the user is promised: a change shows within 2 s.
constexpr int kShownWithinMs = 2000;

} // namespace

class TestPortList : public QObject {
    Q_OBJECT
    QTemporaryDir home;
    QString data;
    QStringList errors, infos;
    std::unique_ptr<TfrmMain> w;

    QString linkPath(int n) const { return QStringLiteral("%1ports/com%2").arg(data).arg(n); }
    void mapTo(int n, const QString& device)
    {
        QFile::remove(linkPath(n));
        if (!device.isEmpty())
            QVERIFY(QFile::link(device, linkPath(n)));
    }
    // The ports of this test, in the list's order: the machine's own ports
    // are mapped away, but a port of ours stands for a device of ours only.
    RadioGroup* ports() const { return vandrel::test::part<RadioGroup>(*w, "COMPorts"); }
    QStringList listed() const { return ports()->model().items(); }
    QString selected() const { return ports()->model().itemText(ports()->model().itemIndex()); }
    QString tooltipOf(const QString& number) const
    {
        const QRadioButton* b = ports()->button(int(listed().indexOf(number)));
        return b ? b->toolTip() : QString();
    }
    void startWindow()
    {
        w.reset();
        WindowServices services;
        services.messages.error = [this](const QString& m) { errors.append(m); };
        services.messages.informationAt = [this](const QString& m, QPoint) { infos.append(m); };
        // No modem answers here: the handshake must not end in its own
        // message while a test looks at the list.
        services.linkTimings.longestGuardMs = services.linkTimings.handshakeTickMs = 60000;
        w = std::make_unique<TfrmMain>(std::move(services));
        w->FormCreate();
        w->show();
    }
    void click(const QString& number)
    {
        ports()->model().clickItem(int(listed().indexOf(number)));
        QVERIFY(w->engine().portOpen());
    }

private slots:
    void init()
    {
        data = vandrel::test::freshDataFolder(home.path());
        QVERIFY(QDir().mkpath(data + "ports"));
        // Every COMn leads nowhere unless a test maps it.
        for (int n = 1; n <= kMaxComNumber; ++n)
            mapTo(n, "/nonexistent/tty");
        errors.clear();
        infos.clear();
        startWindow();
        QVERIFY(listed().isEmpty());
    }
    void cleanup() { w.reset(); }

    void linkedTerminalsComeAndGoInOrderWithTheirDevice()
    {
        Pty a(O_NONBLOCK), b(O_NONBLOCK);
        mapTo(49, a.slave);
        QTRY_COMPARE_WITH_TIMEOUT(listed(), QStringList{"49"}, kShownWithinMs);
        QCOMPARE(tooltipOf("49"), a.slave);
        mapTo(12, b.slave);
        QTRY_COMPARE_WITH_TIMEOUT(listed(), QStringList({"12", "49"}), kShownWithinMs);
        QCOMPARE(tooltipOf("12"), b.slave);
        QCOMPARE(tooltipOf("49"), a.slave);

        mapTo(49, {});
        QTRY_COMPARE_WITH_TIMEOUT(listed(), QStringList{"12"}, kShownWithinMs);
        QCOMPARE(tooltipOf("12"), b.slave);
        // The terminal closing takes its device away, the link staying
        // (unless another program's new terminal takes its name at once).
        b.hangUp();
        QTRY_VERIFY_WITH_TIMEOUT(listed().isEmpty() || QFile::exists(b.slave), kShownWithinMs);
        QVERIFY(errors.isEmpty() && infos.isEmpty());
    }

    // Another program (a serial terminal, 3 hours ago) holds a terminal
    // through its lock file: the port is not listed at start nor when the
    // list follows a change, and the lock file is left as it was.
    void portLockedByAnotherProgramStaysHidden()
    {
        Pty held(O_NONBLOCK), unheld(O_NONBLOCK), later(O_NONBLOCK);
        vandrel::test::RunningProcess other;
        const QString lockPath = vandrel::test::lockPathOf(held.slave);
        if (lockPath.isEmpty())
            QSKIP("no lock folder is open to this user");
        vandrel::test::ForeignLock lock(lockPath, vandrel::test::lockContent(vandrel::test::Form::Minicom, other.pid),
                                        3 * 3600);
        mapTo(49, held.slave);
        mapTo(3, unheld.slave);
        startWindow();
        QCOMPARE(listed(), QStringList{"3"});
        mapTo(12, later.slave);
        QTRY_COMPARE_WITH_TIMEOUT(listed(), QStringList({"3", "12"}), kShownWithinMs);
        QVERIFY(lock.untouched());
        QVERIFY(errors.isEmpty() && infos.isEmpty());
    }

    void chosenPortStaysChosenWhenAnotherComes()
    {
        Pty a(O_NONBLOCK), b(O_NONBLOCK);
        mapTo(30, a.slave);
        QTRY_COMPARE_WITH_TIMEOUT(listed(), QStringList{"30"}, kShownWithinMs);
        click("30");
        mapTo(7, b.slave);
        QTRY_COMPARE_WITH_TIMEOUT(listed(), QStringList({"7", "30"}), kShownWithinMs);
        QCOMPARE(selected(), "30");
        QVERIFY(w->engine().portOpen() && w->engine().comNumber() == 30);
        // No second click: the handshake began once.
        QCOMPARE(vandrel::test::part<QPlainTextEdit>(*w, "TraceMemo")->toPlainText().count("Enter AT mode"), 1);
        QVERIFY(errors.isEmpty() && infos.isEmpty());
    }

    void chosenPortGoingIsLostOnce_data()
    {
        QTest::addColumn<bool>("hangUp");
        QTest::addColumn<bool>("unlink");
        QTest::addColumn<QString>("reason");
        // Unplugged: the port fails and the device goes from the map's target
        // (or, when another program's new terminal took its name at once,
        // the port says that its device hung up).
        const QString removed = "The device %1 is no longer there.";
        QTest::newRow("terminal closed") << true << false << removed;
        QTest::newRow("terminal closed, link removed") << true << true << removed;
        // The device stays, but the map no longer leads COM49 to it.
        QTest::newRow("link removed") << false << true << "In the port map, COM49 no longer points to the device %1.";
    }
    void chosenPortGoingIsLostOnce()
    {
        QFETCH(bool, hangUp);
        QFETCH(bool, unlink);
        QFETCH(QString, reason);
        Pty a(O_NONBLOCK), b(O_NONBLOCK);
        mapTo(49, a.slave);
        mapTo(3, b.slave);
        QTRY_COMPARE_WITH_TIMEOUT(listed(), QStringList({"3", "49"}), kShownWithinMs);
        click("49");

        if (hangUp)
            a.hangUp();
        if (unlink)
            mapTo(49, {});
        // Gone from the list, unless another program's new terminal took the
        // name of the closed one at once.
        const auto gone = [&] { return listed() == QStringList{"3"} || (!unlink && QFile::exists(a.slave)); };
        QTRY_VERIFY_WITH_TIMEOUT(gone(), kShownWithinMs);
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, kShownWithinMs);
        QVERIFY2(errors[0].startsWith("The connection to COM49 was lost."), qPrintable(errors[0]));
        const QString hungUp = "The device %1 ended the connection (unplugged, or closed at its other end).";
        const QString told = errors[0].section('\n', 1);
        QVERIFY2(told == reason.arg(a.slave) || (hangUp && told == hungUp.arg(a.slave)), qPrintable(errors[0]));
        QVERIFY(!w->engine().portOpen());
        QCOMPARE(ports()->model().itemIndex(), -1);
        QVERIFY(!w->engine().busy() && !w->testingTimer().enabled());
        // Whatever else still comes of it (the map's change, the port's
        // failure) says nothing more.
        QTest::qWait(1000);
        QCOMPARE(errors.size(), 1);
        QVERIFY(infos.isEmpty());
        QVERIFY(gone());
    }
};

QTEST_MAIN(TestPortList)
#include "test_port_list.moc"
