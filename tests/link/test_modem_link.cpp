// The modem dialogue on a scripted modem, a fake port and a hand-ticked
// timer: handshake and baud detection, the read, edits, writes, presets;
// refusals, silences, late answers, radio traffic, port clicks at any moment;
// and never a byte of ours on the air.

#include "fake_link.h"
#include "scripted_modem.h"

#include "link/key_redaction.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vandrel;
using link::BaudCode;
using test::LinkFixture;
using test::ScriptedModem;

namespace {

const QString kKey = QStringLiteral("0123456789ABCDEF0123456789AB");

const QStringList kFirstReadTrace = {
    "Enter AT mode\r", "OK\r", "Exit AT mode", "OK\r", "Read parameters..", "Enter AT mode", "OK\r", "Baud", "4\r",
    "Channel",         "C\r",  "Power",        "4\r",  "Exit AT mode",      "OK\r"};

// Half a minute passes: whatever runs comes to its end.
void settle(LinkFixture&, ScriptedModem& m)
{
    m.wait(30000);
}

// Port click, then the handshake and the read run to their end.
void connectAndRead(LinkFixture& f, ScriptedModem& m, int item = 0)
{
    m.attach(f);
    f.comPorts.clickItem(item);
    settle(f, m);
}

void writeKeyFile(const QString& folder, const QString& prefix, const QList<QPair<QString, QString>>& keys)
{
    QFile file(QDir(folder).filePath("Vandrel.key"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray text = "[NetworkKey]\r\nPrefix=" + prefix.toLatin1() + "\r\n";
    for (const auto& [channel, suffix] : keys)
        text += channel.toLatin1() + "=" + suffix.toLatin1() + "\r\n";
    file.write(text);
}

// A link with a key file for channels D and 17, read from a modem on C.
struct KeyedFixture : LinkFixture {
    QTemporaryDir data;
    ScriptedModem m;
    KeyedFixture()
    {
        writeKeyFile(data.path(), kKey.toLower(), {{"D", "beef"}, {"17", "0017"}, {"E", "1234"}});
        link.setDataFolder(data.path() + "/");
        connectAndRead(*this, m);
        port.sent.clear();
        m.commands.clear();
        view.trace.clear();
    }
    // The link is idle, with the normal cursor and the toolbar as the
    // connection says.
    bool idle() const { return !link.busy() && !timer.enabled() && !view.busy && view.read == link.state().connected; }
};

// The toolbar's four commands by number.
void command(LinkFixture& f, int which)
{
    switch (which) {
    case 0: f.link.read(); break;
    case 1: f.link.save(); break;
    case 2: f.link.applyKelvaraPreset(); break;
    default: f.link.applyFactoryPreset(); break;
    }
}

} // namespace

class TestModemLink : public QObject {
    Q_OBJECT
private slots:
    void firstReadAfterStartUp()
    {
        LinkFixture f;
        ScriptedModem m;
        m.attach(f);
        f.comPorts.clickItem(0);
        QVERIFY(f.view.busy);
        QCOMPARE(f.port.log.first(), "baud 19200");
        QVERIFY(f.port.log.contains("open COM3 at 19200"));
        QVERIFY(!f.view.read);
        settle(f, m);

        QCOMPARE(f.view.trace, kFirstReadTrace);
        QCOMPARE(f.sentText(), QStringList({"+++", "ATCN\r", "+++", "ATBD\r", "ATCH\r", "ATPL\r", "ATCN\r"}));
        const auto& s = f.link.state();
        QCOMPARE(s.baudCode, BaudCode::Baud19200);
        QCOMPARE(s.channel, 0);
        QCOMPARE(s.powerLevel, 4);
        QCOMPARE(f.powerLevels.itemIndex(), 4);
        QCOMPARE(f.channels.itemIndex(), 0);
        QVERIFY(!f.link.busy() && !f.view.busy);
        QVERIFY(f.view.read && f.view.defaults && !f.view.save);
        QVERIFY(!s.changePending());
        QVERIFY(m.air.isEmpty());
        QVERIFY(!m.commandMode);
        // Answers are read as they come; once idle, radio traffic may gather.
        QCOMPARE(f.port.receivedWhileGathering, 0);
        QVERIFY(f.port.gathering);
    }

    void modemAt9600IsFoundOnTheRetry()
    {
        LinkFixture f;
        ScriptedModem m;
        m.rate = 9600;
        m.values["BD"] = "3";
        connectAndRead(f, m, 1);
        QVERIFY(f.port.log.contains("open COM7 at 9600"));
        QCOMPARE(f.link.state().baudCode, BaudCode::Baud9600);
        QCOMPARE(f.link.state().baudRate(), 9600);
        QCOMPARE(f.baudRates.itemIndex(), 0);
        // Nothing in the trace marks the retry.
        QCOMPARE(f.view.trace.mid(0, 3), QStringList({"Enter AT mode\r", "OK\r", "Exit AT mode"}));
        QVERIFY(!f.view.busy && f.view.read);
        QVERIFY(m.air.isEmpty());
    }

    // Neither Kelvara rate answers: the modem's six other rates follow, the
    // fast ones first, each "+++" after the guard time of silence and given
    // one attempt (longer at the slow rates, where "+++" and "OK" take their
    // time on the wire); the trace names each further rate and the window
    // shows the search. Without a modem it ends in "Not a valid port" within
    // 11 s, with the port closed, so that a second click tries anew.
    void searchOfEveryRateEndsInNotAValidPort_data()
    {
        QTest::addColumn<bool>("lastFoundAt9600");
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("from 19200") << false << QList<int>{19200, 9600, 115200, 57600, 38400, 4800, 2400, 1200};
        QTest::newRow("from 9600, where the last modem was")
            << true << QList<int>{9600, 19200, 115200, 57600, 38400, 4800, 2400, 1200};
    }
    void searchOfEveryRateEndsInNotAValidPort()
    {
        QFETCH(bool, lastFoundAt9600);
        QFETCH(QList<int>, order);
        LinkFixture f;
        ScriptedModem m;
        m.attach(f);
        if (lastFoundAt9600) {
            m.setRate("3");
            f.comPorts.clickItem(1);
            settle(f, m);
            QCOMPARE(f.link.state().baudCode, BaudCode::Baud9600);
            f.view.trace.clear();
            f.view.searchStatus.clear();
        }
        m.silent = true;
        QList<qint64> escapeAt;
        QList<int> rates;
        const auto inner = f.port.onSent;
        f.port.onSent = [&](const QByteArray& b) {
            if (b == "+++") {
                escapeAt.append(f.timer.now);
                rates.append(f.port.baud());
            }
            inner(b);
        };
        const qint64 clickAt = f.timer.now;
        f.comPorts.clickItem(0);
        m.wait(5000);
        QVERIFY(f.view.busy && f.link.busy());
        QCOMPARE(f.view.searchStatus.last(), "searching at 38400");
        m.wait(6000);

        QCOMPARE(rates, order);
        const int tick = f.link.timings().handshakeTickMs;
        for (int i = 1; i < escapeAt.size(); ++i) {
            const qint64 gap = escapeAt[i] - escapeAt[i - 1];
            const qint64 escapeOnWire = (30 * 1000 + rates[i - 1] - 1) / rates[i - 1];
            const int attempt = rates[i - 1] < 9600 ? tick + int((60 * 1000 + rates[i - 1] - 1) / rates[i - 1]) : tick;
            const QString where = QString::number(rates[i]);
            QVERIFY2(gap >= f.link.timings().guardSilenceMs + escapeOnWire, qPrintable(where));
            QVERIFY2(gap >= attempt && gap <= attempt + 10, qPrintable(where));
        }
        QCOMPARE(f.view.infos, QStringList{"Not a valid port"});
        QVERIFY(escapeAt.last() + tick + 50 - clickAt <= 11000);

        QCOMPARE(
            f.view.trace,
            QStringList({"Enter AT mode\r", "No answer at 19200 or 9600 baud", "Enter AT mode at 115200 baud",
                         "Enter AT mode at 57600 baud", "Enter AT mode at 38400 baud", "Enter AT mode at 4800 baud",
                         "Enter AT mode at 2400 baud", "Enter AT mode at 1200 baud"}));
        QCOMPARE(f.view.searchStatus,
                 QStringList({"", "searching at 115200", "searching at 57600", "searching at 38400",
                              "searching at 4800", "searching at 2400", "searching at 1200", ""}));
        QVERIFY(!f.view.busy && !f.timer.enabled());
        QCOMPARE(f.comPorts.itemIndex(), -1);
        QCOMPARE(f.link.state().baudCode, BaudCode::Baud19200);
        QCOMPARE(f.port.baud(), 19200);
        QVERIFY(!f.port.isOpen());
        QVERIFY(!f.link.state().connected && !f.view.read);

        const int opens = f.port.opens;
        f.comPorts.clickItem(0);
        QCOMPARE(f.port.opens, opens + 1);
        QVERIFY(f.timer.enabled());
    }

    // Found at a rate Kelvara cannot use: the user is asked, and "No" reads
    // the modem at that rate and changes nothing in it.
    void modemAtAnotherRateIsReadThereWhenTheUserDeclines_data()
    {
        QTest::addColumn<QString>("bd");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("attempts");
        QTest::newRow("115200") << "7" << 115200 << 3;
        QTest::newRow("57600") << "6" << 57600 << 4;
        QTest::newRow("38400") << "5" << 38400 << 5;
        QTest::newRow("4800") << "2" << 4800 << 6;
        QTest::newRow("2400") << "1" << 2400 << 7;
        QTest::newRow("1200") << "0" << 1200 << 8;
    }
    void modemAtAnotherRateIsReadThereWhenTheUserDeclines()
    {
        QFETCH(QString, bd);
        QFETCH(int, rate);
        QFETCH(int, attempts);
        LinkFixture f;
        ScriptedModem m;
        m.setRate(bd);
        m.values["CH"] = "E";
        m.values["PL"] = "2";
        connectAndRead(f, m);

        QCOMPARE(f.view.questions, QStringList{QStringLiteral("COM3 answers at %1, set 19200?").arg(rate)});
        QCOMPARE(f.port.log.filter("open COM3").size(), attempts);
        QCOMPARE(f.view.trace.filter("Enter AT mode at").size(), attempts - 2);
        const qsizetype found = f.view.trace.indexOf(QStringLiteral("Enter AT mode at %1 baud").arg(rate));
        QVERIFY(found > 0);
        QCOMPARE(f.view.trace.mid(found + 1, 4), QStringList({"OK\r", "Exit AT mode", "OK\r", "Read parameters.."}));
        const auto& s = f.link.state();
        QCOMPARE(int(s.baudCode), bd.toInt());
        QCOMPARE(s.baudRate(), rate);
        QCOMPARE(f.port.baud(), rate);
        // The group offers no such rate: none is chosen, and choosing one is a change.
        QCOMPARE(f.baudRates.itemIndex(), -1);
        QCOMPARE(f.channels.itemText(f.channels.itemIndex()), "E");
        QCOMPARE(f.powerLevels.itemIndex(), 2);
        QVERIFY(!m.commands.contains("ATWR") && m.values["BD"] == bd);
        QVERIFY(f.view.errors.isEmpty() && f.view.infos.isEmpty());
        QVERIFY(!f.link.busy() && !f.view.busy && f.view.read && !f.view.save);
        QCOMPARE(f.view.searchStatus.last(), "");
        QVERIFY(m.air.isEmpty());
        f.baudRates.clickItem(1);
        QCOMPARE(s.newBaudCode, BaudCode::Baud19200);
    }

    // "Yes": ATBD4 and ATWR at the rate found, command mode left, the modem
    // found again at 19200 after the guard time and read back there. The
    // user's pending choices are no part of it and stay pending.
    void modemAtAnotherRateIsSetTo19200WhenTheUserAgrees()
    {
        LinkFixture f;
        ScriptedModem m;
        m.setRate("7");
        f.view.answerYes = true;
        m.attach(f);
        f.powerLevels.clickItem(1);
        QList<qint64> sentAt;
        QList<int> sentRate;
        const auto inner = f.port.onSent;
        f.port.onSent = [&](const QByteArray& b) {
            sentAt.append(f.timer.now);
            sentRate.append(f.port.baud());
            inner(b);
        };
        f.comPorts.clickItem(0);
        settle(f, m);

        QCOMPARE(f.view.questions.size(), 1);
        const QStringList sent = f.sentText();
        QCOMPARE(sent,
                 QStringList({"+++", "+++", "+++", "ATCN\r", "+++", "ATBD4\r", "ATWR\r", "ATCN\r", "+++", "ATCN\r",
                              "+++", "ATBD\r", "ATCH\r", "ATPL\r", "ATCN\r"}));
        QCOMPARE(sentRate.mid(2, 6), QList<int>(6, 115200));
        QCOMPARE(sentRate.mid(8), QList<int>(7, 19200));
        for (int i = 1; i < sent.size(); ++i)
            if (sent[i] == "+++")
                QVERIFY2(sentAt[i] - sentAt[i - 1] >= f.link.timings().guardSilenceMs, qPrintable(QString::number(i)));
        QVERIFY(f.view.trace.contains("Set 19200 baud"));
        QCOMPARE(m.stored.value("BD"), "4");
        QCOMPARE(m.rate, 19200);
        const auto& s = f.link.state();
        QCOMPARE(s.baudCode, BaudCode::Baud19200);
        QCOMPARE(f.port.baud(), 19200);
        QCOMPARE(f.baudRates.itemIndex(), 1);
        QCOMPARE(s.newPowerLevel, 1);
        QVERIFY(f.view.errors.isEmpty());
        QVERIFY(!f.link.busy() && !f.view.busy && f.view.read && f.view.save);
        QVERIFY(m.air.isEmpty());
        QVERIFY(!m.commandMode);
    }

    // Setting the rate fails: the modem is left at the rate it was found at
    // (a baud code it took is set back before command mode ends), the
    // message says so, and Read reads it there.
    // clang-format off
    void settingTheKelvaraRateFails_data()
    {
        QTest::addColumn<QString>("refuse");
        QTest::addColumn<QString>("silentOn");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << "BD" << "" << "rate refused ATBD4, still 57600";
        QTest::newRow("store unanswered") << "" << "WR" << "rate timed out ATWR, still 57600";
    }
    // clang-format on
    void settingTheKelvaraRateFails()
    {
        QFETCH(QString, refuse);
        QFETCH(QString, silentOn);
        QFETCH(QString, message);
        LinkFixture f;
        ScriptedModem m;
        m.setRate("6");
        if (!refuse.isEmpty())
            m.refuse = {refuse};
        if (!silentOn.isEmpty())
            m.silentOn = {silentOn};
        f.view.answerYes = true;
        connectAndRead(f, m);
        QCOMPARE(f.view.errors, QStringList{message});
        QCOMPARE(m.rate, 57600);
        QCOMPARE(m.values.value("BD"), "6");
        QCOMPARE(m.stored.value("BD"), "6");
        QVERIFY(!m.commandMode);
        QVERIFY(!f.link.busy() && !f.view.busy && f.view.read);
        QCOMPARE(f.port.baud(), 57600);

        f.view.trace.clear();
        m.refuse.clear();
        f.link.read();
        settle(f, m);
        QVERIFY(f.view.trace.contains("6\r"));
        QCOMPARE(f.link.state().baudCode, BaudCode::Baud57600);
        QCOMPARE(f.view.errors.size(), 1);
        QVERIFY(m.air.isEmpty());
    }

    // While the question is open the port can go, or the window close: the
    // answer then starts nothing.
    void questionOvertaken_data()
    {
        QTest::addColumn<bool>("portLost");
        QTest::newRow("port lost") << true;
        QTest::newRow("window closed") << false;
    }
    void questionOvertaken()
    {
        QFETCH(bool, portLost);
        LinkFixture f;
        ScriptedModem m;
        m.setRate("7");
        f.view.answerYes = true;
        f.view.whileAsked = [&] { portLost ? f.port.onError("Input/output error") : f.link.close(); };
        connectAndRead(f, m);
        QCOMPARE(f.view.questions.size(), 1);
        QCOMPARE(f.sentText().last(), "ATCN\r");
        QCOMPARE(f.sentText().count("+++"), 3);
        QVERIFY(!f.port.isOpen() && !f.link.busy() && !f.timer.enabled() && !f.view.busy);
        QCOMPARE(f.view.errors.size(), portLost ? 1 : 0);
        QCOMPARE(m.stored.value("BD"), "7");
    }

    // A click on a port abandons whatever runs, at any moment: no tick or
    // answer of the old sequence acts any more, and the new port's handshake
    // runs as on a fresh start.
    void portClickAtAnyMoment_data()
    {
        QTest::addColumn<int>("moment");
        QTest::newRow("probing") << 0;
        QTest::newRow("retrying at 9600") << 1;
        QTest::newRow("leaving the handshake") << 2;
        QTest::newRow("reading") << 3;
        QTest::newRow("writing") << 4;
        QTest::newRow("waiting for silence") << 5;
        QTest::newRow("searching the other rates") << 6;
    }
    void portClickAtAnyMoment()
    {
        QFETCH(int, moment);
        KeyedFixture f;
        auto& m = f.m;
        using Activity = link::ModemLink::Activity;
        if (moment <= 2 || moment == 6) {
            f.link.close();
            f.comPorts.setItemIndex(-1);
            m.silent = moment == 1 || moment == 6;
            m.lateMs["CN"] = 500;
            f.comPorts.clickItem(0);
            m.wait(moment == 0 ? 1000 : moment == 6 ? 4000 : 1300);
            QCOMPARE(f.link.activity(), Activity::Handshake);
            if (moment == 6)
                QCOMPARE(f.view.searchStatus.last(), "searching at 57600");
        } else if (moment == 3) {
            m.lateMs["CH"] = 500;
            f.link.read();
            m.wait(1100);
            QCOMPARE(f.link.activity(), Activity::Reading);
        } else if (moment == 4) {
            m.lateMs["KY"] = 500;
            f.channels.clickItem(1);
            f.link.save();
            m.wait(1100);
            QCOMPARE(f.link.activity(), Activity::Writing);
        } else {
            f.link.read();
            m.wait(1500);
            f.link.read();
            QCOMPARE(f.link.activity(), Activity::Reading);
            QCOMPARE(f.sentText().last(), "ATCN\r");
        }
        const qsizetype before = f.port.sent.size();
        const qsizetype logBefore = f.port.log.size();
        f.comPorts.clickItem(1);
        QCOMPARE(f.port.comNumber(), 7);
        QCOMPARE(f.sentText().mid(before), QStringList{"+++"});
        QCOMPARE(f.view.trace.last(), "Enter AT mode\r");
        QVERIFY(f.view.busy && !f.view.read);
        QCOMPARE(f.view.searchStatus.last(), "");
        // The pending changes of an abandoned write are pending again.
        if (moment == 4)
            QCOMPARE(f.link.state().newChannel, 1);
        // No modem on COM7: late answers from COM3 aside, only the new
        // search's eight probes go out, and it ends as on a fresh start.
        m.silent = true;
        settle(f, m);
        QCOMPARE(f.sentText().mid(before), QStringList(8, "+++"));
        QVERIFY(!f.port.log.mid(logBefore).join('|').contains("open COM3"));
        QCOMPARE(f.view.infos, QStringList{"Not a valid port"});
        QVERIFY(f.view.errors.isEmpty());
        QVERIFY(!f.link.busy() && !f.view.busy);
    }

    // The new port cannot be opened: one box, and no tick of the old
    // sequence sends anything on the closed port.
    void portClickThatFailsToOpenShowsOneBox_data()
    {
        QTest::addColumn<int>("ms");
        QTest::newRow("while probing") << 500;
        QTest::newRow("while leaving the handshake") << 1200;
        QTest::newRow("while reading") << 2500;
    }
    void portClickThatFailsToOpenShowsOneBox()
    {
        QFETCH(int, ms);
        LinkFixture f;
        ScriptedModem m;
        m.attach(f);
        m.lateMs["CN"] = 300;
        f.port.failOpen = {7};
        f.comPorts.clickItem(0);
        m.wait(ms);
        QVERIFY(f.link.busy());
        const qsizetype before = f.port.sent.size();
        f.comPorts.clickItem(1);
        QCOMPARE(f.view.errors.size(), 1);
        QVERIFY(f.view.errors[0].startsWith("Failed to open COM7"));
        QVERIFY(!f.timer.enabled());
        QVERIFY(!f.view.busy && !f.view.read);
        settle(f, m);
        QCOMPARE(f.port.sent.size(), before);
        QCOMPARE(f.view.errors.size(), 1);
        QCOMPARE(f.comPorts.itemIndex(), 1);
    }

    void failedReopenAt9600LeavesTheLinkIdle()
    {
        LinkFixture f;
        f.comPorts.clickItem(0);
        f.port.failOpen = {3};
        f.timer.tick();
        QCOMPARE(f.view.errors.size(), 1);
        QVERIFY(f.view.errors[0].startsWith("Failed to open COM3"));
        QVERIFY(!f.view.busy && !f.timer.enabled() && !f.link.busy());
        QCOMPARE(f.link.state().baudRate(), 19200);
    }

    // Only "OK" moves a step that waits for it; everything else is traced
    // and passes: radio data in the guard time after "+++", empty lines,
    // "OK" with spaces counts, "ok" or "\nOK" do not.
    void onlyTheModemsAnswerMovesTheDialogue_data()
    {
        QTest::addColumn<QByteArray>("stray");
        QTest::newRow("radio data") << QByteArray("RACE 12 LANE 3 00:41.27\r");
        QTest::newRow("empty line") << QByteArray("\r");
        QTest::newRow("lower case") << QByteArray("ok\r");
        QTest::newRow("after a line feed") << QByteArray("\nOK\r");
        QTest::newRow("leading space") << QByteArray(" OK\r");
        QTest::newRow("hex digits") << QByteArray("4\r");
    }
    void onlyTheModemsAnswerMovesTheDialogue()
    {
        QFETCH(QByteArray, stray);
        KeyedFixture f;
        auto& m = f.m;
        // A write: the stray line arrives in the guard time after "+++".
        f.powerLevels.clickItem(2);
        f.link.save();
        QCOMPARE(f.sentText(), QStringList{"+++"});
        m.wait(300);
        f.port.receive(stray);
        QCOMPARE(f.sentText(), QStringList{"+++"});
        QCOMPARE(f.view.trace.last(), QString::fromLatin1(stray));
        settle(f, m);
        QCOMPARE(f.sentText(), QStringList({"+++", "ATPL2\r", "ATWR\r", "ATCN\r"}));
        QCOMPARE(m.stored.value("PL"), "2");
        QVERIFY(f.view.errors.isEmpty());

        // A read: the same line in its guard time runs no step.
        f.port.sent.clear();
        f.link.read();
        m.wait(300);
        QCOMPARE(f.sentText(), QStringList{"+++"});
        f.port.receive(stray);
        QCOMPARE(f.sentText(), QStringList{"+++"});
        settle(f, m);
        QCOMPARE(f.sentText(), QStringList({"+++", "ATBD\r", "ATCH\r", "ATPL\r", "ATCN\r"}));
        QCOMPARE(f.powerLevels.itemIndex(), 2);
        QVERIFY(m.air.isEmpty());
    }

    // Radio lines from the other stations at every moment of transparent
    // mode: every sequence ends right and nothing of ours is on the air.
    void radioTrafficThroughEverySequence_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("read") << 0;
        QTest::newRow("save") << 1;
        QTest::newRow("Kelvara") << 2;
        QTest::newRow("factory") << 3;
    }
    void radioTrafficThroughEverySequence()
    {
        QFETCH(int, which);
        KeyedFixture f;
        auto& m = f.m;
        f.channels.clickItem(1);
        f.powerLevels.clickItem(0);
        f.baudRates.clickItem(0);
        command(f, which);
        for (int i = 0; i < 200 && (f.link.busy() || f.timer.enabled()); ++i) {
            m.radioLine();
            m.radioLine("");
            m.wait(100);
            if (f.timer.enabled() && f.timer.interval() <= 100)
                f.timer.tick();
            else if (f.timer.enabled())
                f.timer.start(f.timer.interval() - 100);
        }
        QVERIFY(f.idle());
        QVERIFY(f.view.errors.isEmpty());
        QVERIFY(m.air.isEmpty());
        QCOMPARE(f.port.receivedWhileGathering, 0);
        QVERIFY(f.port.gathering);
        const QHash<QString, QString> expected[] = {
            {},
            {{"CH", "D"}, {"PL", "0"}, {"BD", "3"}, {"EE", "1"}},
            {{"CH", "C"}, {"PL", "4"}, {"BD", "4"}, {"EE", "0"}, {"DL", "FFFF"}, {"GT", "100"}},
            {{"CH", "C"}, {"PL", "4"}, {"BD", "3"}}};
        for (auto it = expected[which].begin(); it != expected[which].end(); ++it)
            QCOMPARE(m.stored.value(it.key()), it.value());
        if (which != 0) // a read of the modem follows at its new rate
            QCOMPARE(f.view.trace.count("Read parameters.."), 1);
        QCOMPARE(f.link.state().baudRate(), m.rate);
    }

    // "+++" goes out only after our silence of the guard time and more;
    // the repeated handshake after a baud change waits for it too.
    void guardTimeBeforeEveryEscape()
    {
        KeyedFixture f;
        auto& m = f.m;
        QList<qint64> sentAt;
        const auto inner = f.port.onSent;
        f.port.onSent = [&](const QByteArray& b) {
            sentAt.append(f.timer.now);
            inner(b);
        };
        f.link.applyKelvaraPreset();
        settle(f, m);
        QCOMPARE(f.sentText(),
                 QStringList({"+++", "ATBD4\r", "ATPL4\r", "ATCHC\r", "ATEE0\r", "ATDLFFFF\r", "ATGT100\r", "ATWR\r",
                              "ATCN\r", "+++", "ATCN\r", "+++", "ATBD\r", "ATCH\r", "ATPL\r", "ATCN\r"}));
        const QStringList sent = f.sentText();
        for (int i = 1; i < sent.size(); ++i)
            if (sent[i] == "+++")
                QVERIFY2(sentAt[i] - sentAt[i - 1] >= f.link.timings().guardSilenceMs, qPrintable(QString::number(i)));
        QVERIFY(m.air.isEmpty());
    }

    // A refusal: the modem is taken out of command mode, and Save right away
    // completes (fault: its "+++" landed in the command buffer and waited
    // for ever).
    // clang-format off
    void refusalLeavesCommandModeAndSaveAgainCompletes_data()
    {
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("shown");
        QTest::newRow("key") << "KY" << "refused ATKY";
        QTest::newRow("store") << "WR" << "refused ATWR";
        QTest::newRow("baud") << "BD" << "refused ATBD3";
    }
    // clang-format on
    void refusalLeavesCommandModeAndSaveAgainCompletes()
    {
        QFETCH(QString, refused);
        QFETCH(QString, shown);
        KeyedFixture f;
        auto& m = f.m;
        m.refuse = {refused};
        f.powerLevels.clickItem(1);
        f.channels.clickItem(1);
        f.baudRates.clickItem(0);
        f.link.save();
        settle(f, m);
        QCOMPARE(f.view.errors, QStringList{shown});
        QCOMPARE(f.sentText().last(), "ATCN\r");
        QVERIFY(!m.commandMode);
        QVERIFY(f.idle());
        const auto& s = f.link.state();
        QCOMPARE(s.powerLevel, 4);
        QCOMPARE(s.channel, 0);
        QCOMPARE(s.newPowerLevel, 1);
        QCOMPARE(s.newChannel, 1);
        QCOMPARE(s.newBaudCode, BaudCode::Baud9600);
        QVERIFY(f.view.save);
        QVERIFY(m.stored.value("PL") != "1");

        m.refuse.clear();
        f.port.sent.clear();
        f.link.save();
        settle(f, m);
        QCOMPARE(f.sentText().mid(0, 3), QStringList({"+++", "ATPL1\r", "ATCHD\r"}));
        QCOMPARE(m.stored.value("PL"), "1");
        QCOMPARE(m.stored.value("CH"), "D");
        QCOMPARE(m.stored.value("BD"), "3");
        QCOMPARE(f.view.errors.size(), 1);
        QVERIFY(f.idle());
        QCOMPARE(f.link.state().baudRate(), 9600);
        QVERIFY(m.air.isEmpty());
    }

    // A modem that goes quiet: the sequence ends in one message naming the
    // command, the link idle and the port open; the next command works.
    // clang-format off
    void silenceEndsInATimeOut_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("silentOn");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("leftCommandMode"); // by our ATCN
        QTest::newRow("read, escape") << 0 << "+++" << "read timed out +++" << false;
        QTest::newRow("read, power") << 0 << "PL" << "read timed out ATPL" << true;
        QTest::newRow("read, leaving") << 0 << "CN" << "read timed out ATCN" << false;
        QTest::newRow("save, escape") << 1 << "+++" << "write timed out +++" << false;
        QTest::newRow("save, key") << 1 << "KY" << "write timed out ATKY" << true;
        QTest::newRow("save, store") << 1 << "WR" << "write timed out ATWR" << true;
        QTest::newRow("Kelvara, guard time") << 2 << "GT" << "preset timed out ATGT100" << true;
        QTest::newRow("factory, restore") << 3 << "RE" << "preset timed out ATRE" << true;
    }
    // clang-format on
    void silenceEndsInATimeOut()
    {
        QFETCH(int, which);
        QFETCH(QString, silentOn);
        QFETCH(QString, message);
        QFETCH(bool, leftCommandMode);
        KeyedFixture f;
        auto& m = f.m;
        m.silentOn = {silentOn};
        f.channels.clickItem(1);
        command(f, which);
        settle(f, m);
        QCOMPARE(f.view.errors, QStringList{message});
        QVERIFY(f.idle());
        QVERIFY(f.port.isOpen());
        QVERIFY(f.view.read);
        // Left in transparent mode by our ATCN where the modem still took it.
        QCOMPARE(m.commands.last() == "ATCN" && f.view.trace.last() == "OK\r", leftCommandMode);
        QVERIFY(!f.view.trace.join('|').contains(kKey, Qt::CaseInsensitive));
        // The modem answers again: the same command completes.
        m.silentOn.clear();
        f.view.errors.clear();
        command(f, which);
        settle(f, m);
        QVERIFY(f.view.errors.isEmpty());
        QVERIFY(f.idle());
        QVERIFY(!m.commandMode);
        QVERIFY(m.air.isEmpty());
    }

    // The modem takes "+++" but answers too late: the next sequence waits
    // until it has certainly left command mode, rather than send its "+++"
    // into the command buffer (or a command on the air).
    void lateAnswerToTheEscape()
    {
        KeyedFixture f;
        auto& m = f.m;
        m.lateMs["+++"] = 4000;
        f.link.read();
        settle(f, m);
        QCOMPARE(f.view.errors, QStringList{"read timed out +++"});
        m.wait(2000); // the late "OK"
        QCOMPARE(f.view.trace.last(), "OK\r");
        m.lateMs.clear();
        f.port.sent.clear();
        f.link.read();
        settle(f, m);
        QCOMPARE(f.sentText(), QStringList({"+++", "ATBD\r", "ATCH\r", "ATPL\r", "ATCN\r"}));
        QCOMPARE(f.view.errors.size(), 1);
        QVERIFY(m.air.isEmpty());
    }

    // A command answered after the time-out: its "OK" comes while we leave
    // command mode, and no command goes out that the modem would not take.
    void lateAnswerToACommand()
    {
        KeyedFixture f;
        auto& m = f.m;
        m.lateMs["PL"] = 2500;
        f.powerLevels.clickItem(1);
        f.link.save();
        settle(f, m);
        QCOMPARE(f.view.errors, QStringList{"write timed out ATPL1"});
        m.wait(3000);
        QVERIFY(f.idle());
        m.lateMs.clear();
        f.link.save();
        settle(f, m);
        QCOMPARE(f.view.errors.size(), 1);
        QCOMPARE(m.stored.value("PL"), "1");
        QVERIFY(m.air.isEmpty());
    }

    // Read, Save and the presets wait while a sequence runs.
    void commandsWaitWhileTheLinkIsBusy()
    {
        KeyedFixture f;
        auto& m = f.m;
        f.link.read();
        QVERIFY(f.view.busy && !f.view.read && !f.view.save && !f.view.defaults);
        f.powerLevels.clickItem(1);
        for (int which = 0; which < 4; ++which)
            command(f, which);
        QVERIFY(f.view.busy);
        QCOMPARE(f.link.activity(), link::ModemLink::Activity::Reading);
        settle(f, m);
        QCOMPARE(f.view.trace.count("Read parameters.."), 1);
        QVERIFY(f.view.trace.count("Write changes") == 0);
        QVERIFY(f.idle());
        QVERIFY(f.view.save); // the choice made during the read is pending
    }

    void closeStopsEverything()
    {
        KeyedFixture f;
        auto& m = f.m;
        f.link.read();
        m.wait(2000);
        f.link.close();
        QVERIFY(!f.port.isOpen() && !f.timer.enabled() && !f.view.busy && !f.link.busy());
        QVERIFY(f.view.errors.isEmpty());
    }

    void lostPortIsReportedOnceAndLeavesTheLinkUsable()
    {
        LinkFixture f;
        ScriptedModem m;
        m.attach(f);
        f.comPorts.clickItem(0);
        m.wait(1000);
        f.timer.tick();
        f.port.onError("Input/output error");
        f.port.onError("Input/output error");
        QCOMPARE(f.view.errors, QStringList{"lost COM3\nInput/output error"});
        QVERIFY(!f.port.isOpen() && !f.timer.enabled());
        QVERIFY(!f.view.busy && !f.view.read && !f.view.defaults);
        QVERIFY(!f.link.state().connected && !f.link.busy());
        QCOMPARE(f.comPorts.itemIndex(), -1);
        f.comPorts.clickItem(0);
        QVERIFY(f.port.isOpen() && f.timer.enabled());
    }

    // clang-format off
    void readShowsTheModemsValues_data()
    {
        QTest::addColumn<QString>("bd");
        QTest::addColumn<QString>("ch");
        QTest::addColumn<QString>("pl");
        QTest::addColumn<int>("baudIndex");
        QTest::addColumn<int>("channelIndex");
        QTest::addColumn<int>("powerIndex");
        QTest::addColumn<int>("code");
        QTest::newRow("9600, D, 0") << "3" << "D" << "0" << 0 << 1 << 0 << 3;
        QTest::newRow("channel unknown") << "4" << "1A" << "2" << 1 << -1 << 2 << 4;
        QTest::newRow("hex letters any case") << "4" << "f" << "2" << 1 << 3 << 2 << 4;
        QTest::newRow("BD of a rate the group lacks") << "5" << "11" << "4" << -1 << 5 << 4 << 5;
        QTest::newRow("BD out of range selects nothing") << "8" << "11" << "4" << -1 << 5 << 4 << 4;
        QTest::newRow("ERROR selects nothing and goes on") << "ERROR" << "C" << "ERROR" << -1 << 0 << -1 << 4;
    }
    // clang-format on
    void readShowsTheModemsValues()
    {
        QFETCH(QString, bd);
        QFETCH(QString, ch);
        QFETCH(QString, pl);
        QFETCH(int, baudIndex);
        QFETCH(int, channelIndex);
        QFETCH(int, powerIndex);
        QFETCH(int, code);
        LinkFixture f;
        ScriptedModem m;
        m.values = {{"BD", bd}, {"CH", ch}, {"PL", pl}};
        connectAndRead(f, m);
        QCOMPARE(f.baudRates.itemIndex(), baudIndex);
        QCOMPARE(f.channels.itemIndex(), channelIndex);
        QCOMPARE(f.powerLevels.itemIndex(), powerIndex);
        const auto& s = f.link.state();
        QCOMPARE(s.channel, channelIndex >= 0 ? std::optional(channelIndex) : std::nullopt);
        QCOMPARE(s.powerLevel, powerIndex >= 0 ? std::optional(powerIndex) : std::nullopt);
        QCOMPARE(int(s.baudCode), code);
        // The read's selections are no choices of the user.
        QVERIFY(!s.changePending());
        QVERIFY(!f.link.busy());
        QCOMPARE(f.sentText().last(), "ATCN\r");
    }

    // A translation file may give the groups any captions (here lower case
    // and words): commands, key and encryption come from the position.
    void commandsComeFromThePositionNotTheCaption()
    {
        QTemporaryDir data;
        writeKeyFile(data.path(), kKey, {{"D", "4D4D"}});
        LinkFixture f;
        f.link.setDataFolder(data.path() + "/");
        f.channels.setItems({"c", "d", "e", "f", "10", "11", "12", "13", "14", "15", "16", "17"});
        f.baudRates.setItems({"slow", "fast"});
        f.powerLevels.setItems({"a", "b", "c", "d", "e"});
        ScriptedModem m;
        m.values["CH"] = "D";
        connectAndRead(f, m);
        QCOMPARE(f.channels.itemIndex(), 1);
        QCOMPARE(f.link.state().baudRate(), 19200);
        f.port.sent.clear();
        f.channels.clickItem(0);
        f.powerLevels.clickItem(3);
        f.link.save();
        settle(f, m);
        QCOMPARE(f.sentText(), QStringList({"+++", "ATPL3\r", "ATCHC\r", "ATEE0\r", "ATWR\r", "ATCN\r"}));
        f.port.sent.clear();
        f.channels.clickItem(1);
        f.link.save();
        settle(f, m);
        QCOMPARE(f.sentText(),
                 QStringList({"+++", "ATCHD\r", "ATKY" + kKey + "4D4D\r", "ATEE1\r", "ATWR\r", "ATCN\r"}));
    }

    void editsBecomePendingAndSaveFollows()
    {
        LinkFixture f;
        // Before any handshake a change is pending but Save stays off.
        f.powerLevels.clickItem(1);
        QCOMPARE(f.link.state().newPowerLevel, 1);
        QVERIFY(!f.view.save);

        ScriptedModem m;
        connectAndRead(f, m);
        QCOMPARE(f.link.state().newPowerLevel, 1); // a read keeps a change the modem does not hold
        f.powerLevels.clickItem(2);
        QVERIFY(f.view.save);
        f.powerLevels.clickItem(4); // back to the modem's value
        QCOMPARE(f.link.state().newPowerLevel, std::nullopt);
        QVERIFY(!f.view.save);
        f.channels.clickItem(1);
        QCOMPARE(f.link.state().newChannel, 1);
        f.channels.clickItem(0);
        QCOMPARE(f.link.state().newChannel, std::nullopt);
        f.baudRates.clickItem(0);
        QCOMPARE(f.link.state().newBaudCode, BaudCode::Baud9600);
        QVERIFY(f.view.save);
    }

    void powerOnlyWrite()
    {
        KeyedFixture f;
        f.powerLevels.clickItem(2);
        f.link.save();
        settle(f, f.m);
        QCOMPARE(f.sentText(), QStringList({"+++", "ATPL2\r", "ATWR\r", "ATCN\r"}));
        QCOMPARE(f.view.trace,
                 QStringList({"Write changes", "+++", "OK\r", "ATPL2\r", "OK\r", "ATWR\r", "OK\r", "ATCN\r", "OK\r"}));
        QCOMPARE(f.link.state().powerLevel, 2);
        QVERIFY(f.idle() && !f.view.save);
        QCOMPARE(f.view.trace.count("Read parameters.."), 0); // no read follows
        QCOMPARE(f.m.stored.value("PL"), "2");
    }

    // clang-format off
    void channelWrites_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QStringList>("commands");
        QTest::newRow("to C, no key") << 0 << QStringList{"+++", "ATCHC\r", "ATEE0\r", "ATWR\r", "ATCN\r"};
        QTest::newRow("to D, with key")
            << 1 << QStringList{"+++", "ATCHD\r", "ATKY" + kKey + "BEEF\r", "ATEE1\r", "ATWR\r", "ATCN\r"};
        QTest::newRow("to 17, its own suffix")
            << 11 << QStringList{"+++", "ATCH17\r", "ATKY" + kKey + "0017\r", "ATEE1\r", "ATWR\r", "ATCN\r"};
    }
    // clang-format on
    void channelWrites()
    {
        QFETCH(int, item);
        QFETCH(QStringList, commands);
        KeyedFixture f;
        f.channels.clickItem(2); // E, away from the modem's C
        f.link.save();
        settle(f, f.m);
        f.port.sent.clear();
        f.view.trace.clear();
        f.channels.clickItem(item);
        f.link.save();
        settle(f, f.m);
        QCOMPARE(f.sentText(), commands);
        QCOMPARE(f.link.state().channel, item);
        // The key command is sent but never traced; its OK is.
        const QString traced = f.view.trace.join('|');
        QVERIFY(!traced.contains("ATKY"));
        QVERIFY(!traced.contains("0123456789"));
        QCOMPARE(f.view.trace.count("OK\r"), commands.size());
    }

    // A device that sends back what it gets (a loop-back plug, a miswired
    // adapter): no key digit reaches the trace.
    void echoedKeyStaysOutOfTheTrace()
    {
        KeyedFixture f;
        f.m.echo = true;
        f.channels.clickItem(1);
        f.link.save();
        settle(f, f.m);
        QVERIFY2(f.view.trace.join('|').contains("ATKY<key hidden>"), qPrintable(f.view.trace.join('|')));
        for (const QString& line : f.view.trace + f.view.errors)
            QVERIFY2(!line.contains("456789") && !line.contains("BEEF", Qt::CaseInsensitive), qPrintable(line));
    }

    // clang-format off
    void keyDigitsAreHidden_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("shown");
        QTest::newRow("echoed command") << "ATKY0123456789ABCDEF\r" << "" << "ATKY<key hidden>\r";
        QTest::newRow("lower case, spaces") << "at ky 00ff\r" << "" << "at ky <key hidden>\r";
        QTest::newRow("start lost") << "89ABCDEF0123\r" << "0123456789ABCDEF0123456789ABBEEF" << "<key hidden>\r";
        QTest::newRow("other hex stays") << "RACE 12 00:41\r" << "0123456789ABCDEF0123456789ABBEEF"
                                         << "RACE 12 00:41\r";
        QTest::newRow("no key in use") << "89ABCDEF0123\r" << "" << "89ABCDEF0123\r";
        QTest::newRow("other commands stay") << "ATEE1\r" << "" << "ATEE1\r";
    }
    // clang-format on
    void keyDigitsAreHidden()
    {
        QFETCH(QString, line);
        QFETCH(QString, key);
        QFETCH(QString, shown);
        QCOMPARE(link::withoutKeyDigits(line, key), shown);
    }

    void allThreeInTheirFixedOrderThenReadAtTheNewRate()
    {
        KeyedFixture f;
        f.baudRates.clickItem(0);
        f.channels.clickItem(2);
        f.powerLevels.clickItem(0);
        f.link.save();
        settle(f, f.m);
        QCOMPARE(f.sentText().mid(0, 9),
                 QStringList({"+++", "ATPL0\r", "ATCHE\r", "ATKY" + kKey + "1234\r", "ATEE1\r", "ATBD3\r", "ATWR\r",
                              "ATCN\r", "+++"}));
        QCOMPARE(f.link.state().baudCode, BaudCode::Baud9600);
        QCOMPARE(f.port.baud(), 9600);
        QCOMPARE(f.baudRates.itemIndex(), 0);
        QCOMPARE(f.channels.itemText(f.channels.itemIndex()), "E");
        QCOMPARE(f.powerLevels.itemIndex(), 0);
        QVERIFY(f.idle() && !f.view.save);
        QVERIFY(f.m.air.isEmpty());
    }

    // clang-format off
    void presets_data()
    {
        QTest::addColumn<bool>("kelvara");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QString>("traceLine");
        QTest::addColumn<int>("rate");
        QTest::newRow("Kelvara") << true
                                 << QStringList{"+++", "ATBD4\r", "ATPL4\r", "ATCHC\r", "ATEE0\r", "ATDLFFFF\r",
                                                "ATGT100\r", "ATWR\r", "ATCN\r", "+++"}
                                 << "Write Kelvara" << 19200;
        QTest::newRow("Factory") << false << QStringList{"+++", "ATRE\r", "ATWR\r", "ATCN\r", "+++"}
                                 << "Factory Reset" << 9600;
    }
    // clang-format on
    void presets()
    {
        QFETCH(bool, kelvara);
        QFETCH(QStringList, commands);
        QFETCH(QString, traceLine);
        QFETCH(int, rate);
        KeyedFixture f;
        kelvara ? f.link.applyKelvaraPreset() : f.link.applyFactoryPreset();
        settle(f, f.m);
        QCOMPARE(f.sentText().mid(0, commands.size()), commands);
        QCOMPARE(f.view.trace.first(), traceLine);
        QCOMPARE(f.link.state().baudRate(), rate);
        QCOMPARE(f.port.baud(), rate);
        QCOMPARE(f.view.trace.count("Read parameters.."), 1); // always read back
        QVERIFY(f.idle());
        QVERIFY(f.m.air.isEmpty());
    }

    // Found by fuzzing: a click on the baud group while a write ran replaced
    // the code the write had sent.
    void baudClickDuringAWriteKeepsTheWrittenRate_data()
    {
        QTest::addColumn<int>("write"); // 1 "Save" with 9600 pending, 2 Kelvara, 3 Factory
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<int>("rate");
        QTest::newRow("Save 9600, then 19200") << 1 << QList<int>{1} << 9600;
        QTest::newRow("Kelvara, then 9600") << 2 << QList<int>{0} << 19200;
        QTest::newRow("Factory, then 9600 and 19200") << 3 << QList<int>{0, 1} << 9600;
    }
    void baudClickDuringAWriteKeepsTheWrittenRate()
    {
        QFETCH(int, write);
        QFETCH(QList<int>, clicks);
        QFETCH(int, rate);
        KeyedFixture f;
        if (write == 1)
            f.baudRates.clickItem(0);
        command(f, write);
        f.m.wait(1000); // the "OK" to "+++"
        for (int item : clicks)
            f.baudRates.clickItem(item);
        settle(f, f.m);
        QCOMPARE(f.link.state().baudRate(), rate);
        QCOMPARE(f.port.baud(), rate);
        QVERIFY(f.idle());
    }

    // The modem keeps what it accepted of a refused write in its working
    // memory, where the next ATWR would store it: the next Save, of
    // something else, sets the accepted setting back before it stores.
    // clang-format off
    void nextSaveSetsBackWhatARefusedWriteLeft_data()
    {
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QList<int>>("first");  // power, channel, baud positions; -1 = untouched
        QTest::addColumn<QList<int>>("second");
        QTest::addColumn<QStringList>("sent");  // by the second Save
        QTest::addColumn<QString>("param");
        QTest::addColumn<QString>("held");      // stored afterwards
        QTest::newRow("power accepted, baud refused")
            << "BD" << QList<int>{1, -1, 0} << QList<int>{4, 1, 1}
            << QStringList{"+++", "ATPL4\r", "ATCHD\r", "ATKY" + kKey + "BEEF\r", "ATEE1\r", "ATWR\r", "ATCN\r"}
            << "PL" << "4";
        QTest::newRow("channel accepted, key refused")
            << "KY" << QList<int>{-1, 1, -1} << QList<int>{2, 0, -1}
            << QStringList{"+++", "ATPL2\r", "ATCHC\r", "ATEE0\r", "ATWR\r", "ATCN\r"} << "CH" << "C";
    }
    // clang-format on
    void nextSaveSetsBackWhatARefusedWriteLeft()
    {
        QFETCH(QString, refused);
        QFETCH(QList<int>, first);
        QFETCH(QList<int>, second);
        QFETCH(QStringList, sent);
        QFETCH(QString, param);
        QFETCH(QString, held);
        KeyedFixture f;
        const auto choose = [&f](const QList<int>& positions) {
            link::RadioGroupModel* groups[] = {&f.powerLevels, &f.channels, &f.baudRates};
            for (int i = 0; i < 3; ++i)
                if (positions[i] >= 0)
                    groups[i]->clickItem(positions[i]);
        };
        f.m.refuse = {refused};
        choose(first);
        f.link.save();
        settle(f, f.m);
        QCOMPARE(f.view.errors.size(), 1);
        QVERIFY(f.m.values[param] != held); // the refused write's value, in working memory
        f.m.refuse.clear();
        choose(second);
        f.port.sent.clear();
        f.link.save();
        settle(f, f.m);
        QCOMPARE(f.sentText(), sent);
        QCOMPARE(f.m.stored.value(param), held);
        QVERIFY(f.idle());
        QCOMPARE(f.view.errors.size(), 1);
    }

    // clang-format off
    void keyFileProblemsRefuseTheWriteBeforeAnythingIsSent_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("no file") << QString() << "missing";
        QTest::newRow("prefix too short") << "[NetworkKey]\r\nPrefix=0123\r\nD=1234\r\n" << "prefix";
        QTest::newRow("channel missing") << "[NetworkKey]\r\nPrefix=" + QString(28, '0') + "\r\nE=1234\r\n"
                                         << "channel key";
    }
    // clang-format on
    void keyFileProblemsRefuseTheWriteBeforeAnythingIsSent()
    {
        QFETCH(QString, content);
        QFETCH(QString, message);
        QTemporaryDir data;
        if (!content.isNull()) {
            QFile file(data.filePath("Vandrel.key"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content.toLatin1());
        }
        LinkFixture f;
        f.link.setDataFolder(data.path() + "/");
        ScriptedModem m;
        connectAndRead(f, m);
        f.port.sent.clear();
        f.channels.clickItem(1);
        f.link.save();
        QVERIFY(f.port.sent.isEmpty());
        QCOMPARE(f.view.errors.size(), 1);
        QVERIFY2(f.view.errors[0].startsWith(message), qPrintable(f.view.errors[0]));
        QVERIFY(!f.view.errors[0].contains("1234"));
        QCOMPARE(f.link.state().newChannel, 1);
        QCOMPARE(f.link.state().channel, 0);
        QVERIFY(!f.link.busy() && !f.timer.enabled());
    }
};

QTEST_GUILESS_MAIN(TestModemLink)
#include "test_modem_link.moc"
