// The window's view of the modem engine, over the window's group models, the
// engine and the simulator's modem on a fake port: what Save writes is
// always what the groups show against what was read on the chosen port;
// the messages, the toolbar, the port list that follows the devices, and the
// modem read back where a write leaves its state in doubt.

#include "support/sim_world.h"

#include "ui/link_presenter.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace vandrel;
using link::Parameter;
using test::SimModem;
using test::SimWorld;

namespace {

tools::sim::ModemParameters modem(unsigned bd, unsigned ch, unsigned pl, unsigned gt = 0x3E8)
{
    tools::sim::ModemParameters p;
    p.bd = bd;
    p.ch = ch;
    p.pl = pl;
    p.gt = gt;
    return p;
}

// The window's four groups with their design items and the presenter over
// them, wired as the window wires them; the machine's devices as the test
// has them, the port map in a data folder of its own.
struct Window {
    QTemporaryDir data;
    QSet<QString> devices;
    SimWorld world;
    ui::RadioGroupModel COMPorts;
    ui::RadioGroupModel BaudRates{link::offeredTexts(Parameter::Baud), 1};
    ui::RadioGroupModel PowerLevels{link::offeredTexts(Parameter::Power)};
    ui::RadioGroupModel Channels{link::offeredTexts(Parameter::Channel)};
    QStringList errors, infos, questions, trace, status;
    bool read = false, save = false, defaults = false, busy = false;
    bool answerYes = false;
    ui::MessageBoxes boxes{
        [this](const QString& m) { errors.append(m); },
        [this](const QString& m, QPoint) { infos.append(m); },
        [](const QString&) {},
        [this](const QString& m) {
            questions.append(m);
            return answerYes;
        },
    };
    ui::LinkPresenter presenter{ui::LinkPresenter::Parts{
                                    COMPorts,
                                    BaudRates,
                                    PowerLevels,
                                    Channels,
                                    [this](bool r, bool s, bool d) {
                                        read = r;
                                        save = s;
                                        defaults = d;
                                    },
                                    [this](const QString& line) { trace.append(line); },
                                    [this](bool b) { busy = b; },
                                    [this](const QString& s) { status.append(s); },
                                    [](const char* key) { return QString::fromLatin1(key); },
                                    [] { return QPoint(); },
                                    boxes,
                                },
                                world.engine};

    explicit Window(const QList<int>& ports = {3, 7})
        : world({},
                link::LinkSystem{
                    [this](const QString& path) { return devices.contains(path) && path != world.port.devicePath(); },
                    [this](const QString& path) { return devices.contains(path); }, nullptr})
    {
        world.engine.setDataFolder(data.path() + "/");
        world.port.dataFolder = data.path() + "/";
        QDir().mkpath(data.path() + "/ports");
        COMPorts.OnClick = [this] { presenter.portChosen(); };
        for (ui::RadioGroupModel* group : {&BaudRates, &PowerLevels, &Channels})
            group->OnClick = [this] { presenter.groupChosen(); };
        for (int n : ports)
            plug(n);
        presenter.listPorts();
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
    void click(int n) { COMPorts.clickItem(int(COMPorts.items().indexOf(QString::number(n)))); }
    QString chosen() const { return COMPorts.itemText(COMPorts.itemIndex()); }
    // The window's way: a click, then everything runs to its end.
    void clickAndSettle(int n)
    {
        click(n);
        settle();
    }
    void settle()
    {
        world.settle();
        world.wait(100);
        world.settle();
    }
    void pick(ui::RadioGroupModel& group, const QString& item) { group.clickItem(int(group.items().indexOf(item))); }
    QString shown(const ui::RadioGroupModel& group) const { return group.itemText(group.itemIndex()); }
    // What went to the modem since the last look, without the escapes.
    QStringList wire()
    {
        QStringList out = world.sentText();
        out.removeAll("+++");
        world.port.sent.clear();
        return out;
    }
};

} // namespace

class TestLinkPresenter : public QObject {
    Q_OBJECT
private slots:
    void clickFindsReadsAndShowsTheModem()
    {
        Window w;
        w.world.plug(3, modem(4, 0x12, 2));
        w.click(3);
        QVERIFY(w.busy);
        QVERIFY(!w.read && !w.save && !w.defaults);
        w.settle();
        QCOMPARE(w.shown(w.BaudRates), "19200");
        QCOMPARE(w.shown(w.Channels), "12");
        QCOMPARE(w.shown(w.PowerLevels), "14 dBm");
        QVERIFY(!w.busy && w.read && w.defaults && !w.save);
        QVERIFY(w.errors.isEmpty() && w.infos.isEmpty());
        QCOMPARE(w.trace.first(), "IDS_63\r");
    }

    // A pick during the handshake: the read then shows the modem's value in
    // that group, and Save writes only what the groups show against the read.
    void pickDuringTheHandshakeIsReplacedByTheRead()
    {
        QTemporaryDir keys;
        Window w;
        QFile key(w.data.path() + "/Vandrel.key");
        QVERIFY(key.open(QIODevice::WriteOnly));
        key.write("[NetworkKey]\nPrefix=0123456789ABCDEF0123456789AB\nD=BEEF\n");
        key.close();
        w.world.plug(3, modem(4, 0x0C, 4));
        w.click(3);
        w.world.wait(1500);
        w.pick(w.PowerLevels, "10 dBm");
        w.settle();
        QCOMPARE(w.shown(w.PowerLevels), "18 dBm");
        QVERIFY(!w.save);
        w.pick(w.Channels, "D");
        QVERIFY(w.save);
        w.wire();
        w.presenter.saveChosen();
        w.settle();
        const QStringList wire = w.wire();
        QVERIFY2(!wire.join(',').contains("ATPL"), qPrintable(wire.join(',')));
        QCOMPARE(wire.first(), "ATCHD\r");
        QCOMPARE(w.world.modem(3).stored.pl, 4u);
        QCOMPARE(w.world.modem(3).stored.ch, 0x0Du);
        QVERIFY(!w.save);
    }

    // A pick left unsaved on one port is not written into the modem on the
    // next: the click drops it, and a failed read there shows nothing of the
    // previous modem.
    void pickLeftOnThePreviousPortIsDropped()
    {
        Window w;
        w.world.plug(3, modem(4, 0x0C, 4));
        w.world.plug(7, modem(4, 0x0E, 1));
        w.clickAndSettle(3);
        w.pick(w.PowerLevels, "10 dBm");
        QVERIFY(w.save);
        w.clickAndSettle(7);
        QCOMPARE(w.shown(w.PowerLevels), "12 dBm");
        QCOMPARE(w.shown(w.Channels), "E");
        QVERIFY(!w.save);
        QVERIFY(w.presenter.changes().empty());
        w.pick(w.Channels, "C");
        w.wire();
        w.presenter.saveChosen();
        w.settle();
        QVERIFY(!w.wire().join(',').contains("ATPL"));
        QCOMPARE(w.world.modem(7).stored.pl, 1u);

        // A port without a modem: nothing of modem 7 is shown or used.
        w.plug(5);
        w.presenter.refreshPorts();
        w.clickAndSettle(5);
        QCOMPARE(w.infos, QStringList{"IDS_86"});
        QCOMPARE(w.PowerLevels.itemIndex(), -1);
        QCOMPARE(w.Channels.itemIndex(), -1);
        QVERIFY(w.presenter.known().get(Parameter::Power) == std::nullopt);
        QCOMPARE(w.COMPorts.itemIndex(), -1);
        QVERIFY(!w.read && !w.save && !w.defaults);
    }

    void editsProposeAndCancelChanges()
    {
        Window w;
        w.world.plug(3, modem(4, 0x0C, 4));
        w.clickAndSettle(3);
        w.pick(w.PowerLevels, "14 dBm");
        QVERIFY(w.save);
        w.pick(w.PowerLevels, "18 dBm");
        QVERIFY(!w.save);
        w.pick(w.BaudRates, "9600");
        QCOMPARE(w.presenter.changes().get(Parameter::Baud), 3);
        w.presenter.saveChosen();
        w.settle();
        // Found again at the new rate and read back.
        QCOMPARE(w.world.modem(3).stored.bd, 3u);
        QCOMPARE(w.shown(w.BaudRates), "9600");
        QCOMPARE(w.world.port.baud(), 9600);
        QVERIFY(!w.save && w.read);
    }

    void modemAtAnotherRateIsOfferedTheKelvaraRate_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("set to 19200") << true;
        QTest::newRow("read where it is") << false;
    }
    void modemAtAnotherRateIsOfferedTheKelvaraRate()
    {
        QFETCH(bool, yes);
        Window w;
        w.answerYes = yes;
        w.world.plug(3, modem(6, 0x0C, 4));
        w.clickAndSettle(3);
        QCOMPARE(w.questions.size(), 1);
        QCOMPARE(w.world.modem(3).stored.bd, yes ? 4u : 6u);
        QCOMPARE(w.shown(w.BaudRates), yes ? QString("19200") : QString());
        QCOMPARE(w.shown(w.PowerLevels), "18 dBm");
        QVERIFY(w.errors.isEmpty());
    }

    void refusedWriteKeepsThePicksPending()
    {
        Window w;
        w.world.plug(3, modem(4, 0x0C, 4), {{"PL"}, {}, {}});
        w.clickAndSettle(3);
        w.pick(w.PowerLevels, "12 dBm");
        w.presenter.saveChosen();
        w.settle();
        QCOMPARE(w.errors.size(), 1);
        QVERIFY(w.errors.first().startsWith("IDS_2"));
        QCOMPARE(w.shown(w.PowerLevels), "12 dBm");
        QVERIFY(w.save);
        QCOMPARE(w.world.modem(3).stored.pl, 4u);
    }

    // ATWR without an answer: the user is told that the modem may have
    // stored; it is reset and read back, so the groups show what it holds.
    void writeOfUnknownOutcomeIsReadBack()
    {
        Window w;
        w.world.plug(3, modem(4, 0x0C, 4), {{}, {}, {{"WR", std::chrono::milliseconds(4000)}}});
        w.clickAndSettle(3);
        w.pick(w.PowerLevels, "12 dBm");
        w.presenter.saveChosen();
        w.settle();
        w.world.wait(20000);
        w.settle();
        QCOMPARE(w.errors, QStringList{"IDS_304"});
        QCOMPARE(w.world.modem(3).stored.pl, 1u);
        QCOMPARE(w.shown(w.PowerLevels), "12 dBm");
        QCOMPARE(w.presenter.known().get(Parameter::Power), 1);
        QVERIFY(!w.save && w.read);
        QVERIFY(w.world.air().isEmpty());
    }

    // ---- the port list ----

    void listFollowsTheDevicesAndKeepsTheChoice()
    {
        Window w;
        QCOMPARE(w.COMPorts.items(), QStringList({"3", "7"}));
        w.click(7);
        QVERIFY(w.world.port.isOpen());
        w.plug(5);
        w.presenter.refreshPorts();
        QCOMPARE(w.COMPorts.items(), QStringList({"3", "5", "7"}));
        QCOMPARE(w.chosen(), "7");
        w.pull(3);
        w.plug(12);
        w.presenter.refreshPorts();
        QCOMPARE(w.COMPorts.items(), QStringList({"5", "7", "12"}));
        QCOMPARE(w.chosen(), "7");
        QCOMPARE(w.world.port.opens, 1);
        QVERIFY(w.world.port.isOpen() && w.world.engine.busy());
        QVERIFY(w.errors.isEmpty() && w.infos.isEmpty());
    }

    // clang-format off
    void openPortThatGoesIsLostOnce_data()
    {
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("reason");
        QTest::newRow("device pulled") << 7 << "pull" << "IDS_250";
        QTest::newRow("link removed") << 49 << "unlink" << "IDS_251";
        QTest::newRow("link moved elsewhere") << 7 << "relink" << "IDS_251";
    }
    // clang-format on
    void openPortThatGoesIsLostOnce()
    {
        QFETCH(int, port);
        QFETCH(QString, how);
        QFETCH(QString, reason);
        Window w({3});
        w.mapTo(49, w.data.path() + "/usb-adapter");
        w.plug(7);
        w.plug(49);
        w.presenter.refreshPorts();
        QCOMPARE(w.COMPorts.items(), QStringList({"3", "7", "49"}));
        w.click(port);
        if (how == "pull") {
            w.pull(port);
        } else if (how == "unlink") {
            w.mapTo(port, {});
        } else {
            w.plug(9);
            w.mapTo(port, w.device(9));
        }
        w.presenter.refreshPorts();
        QCOMPARE(w.errors, QStringList{"IDS_205\n" + reason});
        QVERIFY(!w.world.port.isOpen() && !w.world.engine.busy());
        QCOMPARE(w.COMPorts.itemIndex(), -1);
        w.world.engine.portLost("Input/output error");
        w.presenter.refreshPorts();
        QCOMPARE(w.errors.size(), 1);
    }

    void chosenPortThatFailedToOpenGoesQuietly()
    {
        Window w;
        w.world.port.failOpen = {7};
        w.click(7);
        QCOMPARE(w.errors.size(), 1);
        QVERIFY(w.errors.first().startsWith("IDS_977\nbusy"));
        QCOMPARE(w.chosen(), "7");
        w.pull(7);
        w.presenter.refreshPorts();
        QCOMPARE(w.COMPorts.items(), QStringList{"3"});
        QCOMPARE(w.COMPorts.itemIndex(), -1);
        QCOMPARE(w.errors.size(), 1);
    }

    // Unlike the list made at start-up, which keeps what it has when it finds
    // no port, a list made again empties with the last device gone.
    void lastDeviceGoneEmptiesTheList()
    {
        Window w({3});
        w.pull(3);
        w.presenter.refreshPorts();
        QVERIFY(w.COMPorts.items().isEmpty());
        QVERIFY(w.errors.isEmpty());
    }
};

QTEST_APPLESS_MAIN(TestLinkPresenter)
#include "test_link_presenter.moc"
