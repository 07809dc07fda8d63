// The modem dialogue on a scripted port and a hand-ticked timer: handshake
// and baud detection, the read, edits, writes, presets, refusals, a lost port.

#include "fake_link.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vandrel;
using test::LinkFixture;

namespace {

// Answers like an XBee in command mode. Replies wait in `queued` until the
// test pumps them, as bytes on a wire arrive after the command went out.
struct ScriptedModem {
    QHash<QString, QString> values{{"BD", "4"}, {"CH", "C"}, {"PL", "4"}};
    int rate = 19200;
    QStringList refuse;   // parameters answered with ERROR
    bool silent = false;  // answers nothing at all
    QByteArrayList queued;

    void attach(LinkFixture& f)
    {
        f.port.onSent = [this, &f](const QByteArray& bytes) {
            if (silent || f.port.baud() != rate)
                return;
            const QString cmd = QString::fromLatin1(bytes).trimmed();
            if (cmd == "+++") {
                queued.append("OK\r");
                return;
            }
            const QString param = cmd.mid(2, 2);
            const QString value = cmd.mid(4);
            if (refuse.contains(param))
                queued.append("ERROR\r");
            else if (value.isEmpty() && values.contains(param))
                queued.append(values[param].toLatin1() + '\r');
            else {
                if (!value.isEmpty() && param != "KY")
                    values[param] = value;
                queued.append("OK\r");
            }
        };
    }
    void pump(LinkFixture& f)
    {
        while (!queued.isEmpty())
            f.port.receive(queued.takeFirst());
    }
};

// Counts the clicks a group raises while keeping the link's handler.
struct ClickCounter {
    int count = 0;
    ClickCounter(link::RadioGroupModel& group)
    {
        auto inner = group.OnClick;
        group.OnClick = [this, inner] {
            ++count;
            inner();
        };
    }
};

const QStringList kFirstReadTrace = {"Enter AT mode\r", "OK\r", "Exit AT mode", "OK\r", "Read parameters..",
                                     "Enter AT mode", "OK\r", "Baud", "4\r", "Channel", "C\r", "Power", "4\r",
                                     "Exit AT mode", "OK\r"};

// Port click, the modem's answers and the two ticks of a handshake at 19200.
void connectAndRead(LinkFixture& f, ScriptedModem& m, int item = 0)
{
    m.attach(f);
    f.comPorts.clickItem(item);
    m.pump(f);
    f.timer.tick();
    m.pump(f);
    f.timer.tick();
    m.pump(f);
}

} // namespace

class TestModemLink : public QObject {
    Q_OBJECT
private slots:
    void firstReadAfterStartUp()
    {
        LinkFixture f;
        ScriptedModem m;
        ClickCounter baudClicks(f.baudRates);
        m.attach(f);
        f.comPorts.clickItem(0);
        QVERIFY(f.view.busy);
        QCOMPARE(f.port.log.first(), "baud 19200");
        QVERIFY(f.port.log.contains("open COM3 at 19200"));
        m.pump(f);
        QVERIFY(f.link.state().Connected);
        QVERIFY(!f.view.read);
        f.timer.tick();
        QVERIFY(f.view.read && f.view.defaults && !f.view.save);
        m.pump(f);
        f.timer.tick();
        QVERIFY(!f.timer.enabled());
        m.pump(f);

        QCOMPARE(f.view.trace, kFirstReadTrace);
        QCOMPARE(f.sentText(), QStringList({"+++", "ATCN\r", "+++", "ATBD\r", "ATCH\r", "ATPL\r", "ATCN\r"}));
        QCOMPARE(baudClicks.count, 0); // "19200" was already selected
        const auto& s = f.link.state();
        QCOMPARE(s.BaudCode, 4);
        QCOMPARE(s.Channel, "C");
        QCOMPARE(s.PowerLevel, 4);
        QCOMPARE(f.powerLevels.itemIndex(), 4);
        QVERIFY(!s.Reading);
        QVERIFY(!f.view.busy);
        QVERIFY(s.NewBaudCode < 0 && s.NewPowerLevel < 0 && s.NewChannel.isEmpty());
    }

    void modemAt9600IsFoundOnTheRetry()
    {
        LinkFixture f;
        ScriptedModem m;
        m.rate = 9600;
        m.values["BD"] = "3";
        m.attach(f);
        f.comPorts.clickItem(1);
        m.pump(f);
        QVERIFY(!f.link.state().Connected);
        f.timer.tick(); // retry at 9600
        QCOMPARE(f.link.state().BaudCode, 3);
        QCOMPARE(f.link.state().BaudRate, 9600);
        QCOMPARE(f.link.state().BaudText, "9600");
        QVERIFY(f.port.log.contains("open COM7 at 9600"));
        m.pump(f);
        f.timer.tick();
        m.pump(f);
        f.timer.tick();
        m.pump(f);
        QCOMPARE(f.baudRates.itemIndex(), 0);
        QCOMPARE(f.link.state().BaudRate, 9600);
        // Nothing in the trace marks the retry.
        QCOMPARE(f.view.trace.mid(0, 3), QStringList({"Enter AT mode\r", "OK\r", "Exit AT mode"}));
        QVERIFY(!f.view.busy);
    }

    void noModemAtEitherRate()
    {
        LinkFixture f;
        ScriptedModem m;
        m.silent = true;
        m.attach(f);
        f.comPorts.clickItem(0);
        f.timer.tick();
        QVERIFY(f.view.infos.isEmpty());
        f.timer.tick();
        QCOMPARE(f.view.infos, QStringList{"Not a valid port"});
        QVERIFY(!f.view.busy);
        QVERIFY(!f.timer.enabled());
        QCOMPARE(f.comPorts.itemIndex(), -1);
        const auto& s = f.link.state();
        QCOMPARE(s.BaudCode, 4);
        QCOMPARE(s.BaudRate, 19200);
        QCOMPARE(f.port.baud(), 19200);
        QVERIFY(f.port.isOpen());
        QVERIFY(s.AwaitingOK && !s.Connected);

        // The same port again starts nothing; another and back starts anew.
        const int opens = f.port.opens;
        f.comPorts.clickItem(0);
        QCOMPARE(f.port.opens, opens);
        f.comPorts.clickItem(1);
        f.comPorts.clickItem(0);
        QCOMPARE(f.port.opens, opens + 2);
    }

    void firstAttemptAt9600FailsAtTheFirstTick()
    {
        LinkFixture f;
        ScriptedModem m;
        m.silent = true;
        m.attach(f);
        f.link.state().BaudRate = 9600;
        f.comPorts.clickItem(0);
        f.timer.tick();
        QCOMPARE(f.view.infos, QStringList{"Not a valid port"});
    }

    void portSwitchedWhileProbingKeepsTheTimerSchedule()
    {
        LinkFixture f;
        f.comPorts.clickItem(0);
        QVERIFY(f.timer.enabled());
        f.reply("OK");
        f.comPorts.clickItem(1);
        QVERIFY(f.port.log.contains("close COM3"));
        QVERIFY(f.port.log.contains("open COM7 at 19200"));
        QVERIFY(!f.link.state().Connected);
        QVERIFY(f.link.state().AwaitingOK);
        QVERIFY(f.timer.enabled());
        QVERIFY(!f.view.read); // the toolbar follows Connected
    }

    void portSwitchedWhileLeavingStillReads()
    {
        LinkFixture f;
        f.comPorts.clickItem(0);
        f.reply("OK");
        f.timer.tick(); // sends ATCN, ReadAfterExit
        f.comPorts.clickItem(1);
        f.timer.tick();
        QVERIFY(f.link.state().Reading);
        QCOMPARE(f.port.comNumber(), 7);
        QCOMPARE(f.sentText().last(), "+++");
    }

    void failedOpenIsReportedWithTheNumber()
    {
        LinkFixture f;
        f.port.failOpen = {7};
        f.comPorts.clickItem(1);
        QCOMPARE(f.view.errors.size(), 1);
        QVERIFY(f.view.errors[0].startsWith("Failed to open COM7"));
        QVERIFY(!f.port.isOpen());
        QCOMPARE(f.comPorts.itemIndex(), 1);
        QVERIFY(!f.view.busy);
        QVERIFY(!f.timer.enabled());
    }

    void failedReopenAt9600LeavesTheLinkIdle()
    {
        LinkFixture f;
        f.comPorts.clickItem(0);
        f.port.failOpen = {3};
        f.timer.tick();
        QCOMPARE(f.view.errors.size(), 1);
        QVERIFY(f.view.errors[0].startsWith("Failed to open COM3"));
        QVERIFY(!f.view.busy);
        QVERIFY(!f.timer.enabled());
        QVERIFY(!f.link.state().AwaitingOK);
        QCOMPARE(f.link.state().BaudRate, 19200);
    }

    void replyHandlerStages_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("reply");
        QTest::newRow("OK") << QByteArray("OK\r") << true << "OK";
        QTest::newRow("OK with trailing spaces") << QByteArray("OK  \x01\r") << true << "OK";
        QTest::newRow("OK after a line feed") << QByteArray("\nOK\r") << false << "\nOK";
        QTest::newRow("lower case") << QByteArray("ok\r") << false << "ok";
        QTest::newRow("leading space stays") << QByteArray(" OK\r") << false << " OK";
        QTest::newRow("empty line") << QByteArray("\r") << false << "";
    }
    void replyHandlerStages()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, connected);
        QFETCH(QString, reply);
        LinkFixture f;
        f.port.open();
        f.link.state().AwaitingOK = true;
        f.port.receive(line);
        QCOMPARE(f.link.state().Connected, connected);
        QCOMPARE(f.link.state().AwaitingOK, !connected);
        QCOMPARE(f.link.state().Reply, reply);
        QCOMPARE(f.view.trace, QStringList{QString::fromLatin1(line)}); // every line is traced
    }

    void oneOkRunsAllThreeStagesInOrder()
    {
        LinkFixture f;
        f.port.open();
        auto& s = f.link.state();
        s.AwaitingOK = true;
        s.Reading = true;
        s.StepQueue = {"EndReading", "ShowPower"};
        s.Writing = true;
        s.CommandQueue = {"ATWR\r"};
        f.reply("OK");
        QVERIFY(s.Connected);
        QVERIFY(!s.Reading);                              // EndReading ran
        QCOMPARE(s.StepQueue, QStringList{"ShowPower"});  // and only one step
        QCOMPARE(f.sentText(), QStringList{"ATWR\r"});    // stage 5 saw the OK
    }

    void readParamsEmptiesTheReplyBeforeTheWriteStage()
    {
        LinkFixture f;
        f.port.open();
        auto& s = f.link.state();
        s.Reading = true;
        s.StepQueue = {"ReadParams"};
        s.CommandQueue = {"ATBD\r"};
        f.reply("OK");
        QCOMPARE(s.Reply, "");
        QCOMPARE(f.sentText(), QStringList{"ATBD\r"});
    }

    void readRecordsOnlyThroughClicks_data()
    {
        QTest::addColumn<QString>("bd");
        QTest::addColumn<QString>("ch");
        QTest::addColumn<QString>("pl");
        QTest::addColumn<int>("baudIndex");
        QTest::addColumn<int>("channelIndex");
        QTest::addColumn<int>("powerIndex");
        QTest::addColumn<QString>("channel");
        QTest::newRow("9600, D, 0") << "3" << "D" << "0" << 0 << 1 << 0 << "D";
        QTest::newRow("channel in lower case") << "4" << "1a" << "2" << 1 << -1 << 2 << "";
        QTest::newRow("hex letters any case") << "4" << "f" << "2" << 1 << 3 << 2 << "F";
        QTest::newRow("BD out of range selects nothing") << "5" << "11" << "4" << -1 << 5 << 4 << "11";
        QTest::newRow("ERROR selects nothing and goes on") << "ERROR" << "C" << "ERROR" << -1 << 0 << -1 << "C";
    }
    void readRecordsOnlyThroughClicks()
    {
        QFETCH(QString, bd);
        QFETCH(QString, ch);
        QFETCH(QString, pl);
        QFETCH(int, baudIndex);
        QFETCH(int, channelIndex);
        QFETCH(int, powerIndex);
        QFETCH(QString, channel);
        LinkFixture f;
        ScriptedModem m;
        m.values = {{"BD", bd}, {"CH", ch}, {"PL", pl}};
        connectAndRead(f, m);
        QCOMPARE(f.baudRates.itemIndex(), baudIndex);
        QCOMPARE(f.channels.itemIndex(), channelIndex);
        QCOMPARE(f.powerLevels.itemIndex(), powerIndex);
        const auto& s = f.link.state();
        QCOMPARE(s.Channel, channel);
        QCOMPARE(s.BaudCode, baudIndex == 0 ? 3 : 4);
        QCOMPARE(s.PowerLevel, powerIndex);
        QVERIFY(!s.Reading); // the read always finishes
        QCOMPARE(f.sentText().last(), "ATCN\r");
    }

    void editsBecomePendingAndSaveFollows()
    {
        LinkFixture f;
        // Before any handshake a change is pending but Save stays off.
        f.powerLevels.clickItem(1);
        QCOMPARE(f.link.state().NewPowerLevel, 1);
        QVERIFY(!f.view.save);

        ScriptedModem m;
        connectAndRead(f, m);
        QCOMPARE(f.link.state().NewPowerLevel, 1); // a read keeps pending changes
        f.powerLevels.clickItem(2);
        QVERIFY(f.view.save);
        f.powerLevels.clickItem(4); // back to the modem's value
        QCOMPARE(f.link.state().NewPowerLevel, -1);
        QVERIFY(!f.view.save);
        f.channels.clickItem(1);
        QCOMPARE(f.link.state().NewChannel, "D");
        QCOMPARE(f.link.state().NewChannelIndex, 1);
        f.channels.clickItem(0);
        QCOMPARE(f.link.state().NewChannel, "");
        f.baudRates.clickItem(0);
        QCOMPARE(f.link.state().NewBaudCode, 3);
        QVERIFY(f.view.save);
    }

    void powerOnlyWrite()
    {
        LinkFixture f;
        ScriptedModem m;
        connectAndRead(f, m);
        f.port.sent.clear();
        f.view.trace.clear();
        f.powerLevels.clickItem(2);
        f.link.SpTBXSaveClick();
        m.pump(f);
        QCOMPARE(f.sentText(), QStringList({"+++", "ATPL2\r", "ATWR\r", "ATCN\r"}));
        QCOMPARE(f.view.trace, QStringList({"Write changes", "+++", "OK\r", "ATPL2\r", "OK\r", "ATWR\r", "OK\r",
                                            "ATCN\r", "OK\r"}));
        QCOMPARE(f.link.state().PowerLevel, 2);
        QVERIFY(!f.link.state().Writing);
        QVERIFY(!f.view.save);
        QVERIFY(!f.timer.enabled()); // no read follows
        QCOMPARE(m.values["PL"], "2");
    }

    void channelWrites_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QStringList>("commands");
        QTest::newRow("to C, no key") << 0 << QStringList{"+++", "ATCHC\r", "ATEE0\r", "ATWR\r", "ATCN\r"};
        QTest::newRow("to D, with key")
            << 1 << QStringList{"+++", "ATCHD\r", "ATKY0123456789ABCDEF0123456789ABBEEF\r", "ATEE1\r", "ATWR\r", "ATCN\r"};
        QTest::newRow("to 17, its own suffix")
            << 11 << QStringList{"+++", "ATCH17\r", "ATKY0123456789ABCDEF0123456789AB0017\r", "ATEE1\r", "ATWR\r", "ATCN\r"};
    }
    void channelWrites()
    {
        QFETCH(int, item);
        QFETCH(QStringList, commands);
        QTemporaryDir data;
        writeKeyFile(data.path(), "0123456789abcdef0123456789ab", {{"D", "beef"}, {"17", "0017"}});
        LinkFixture f;
        f.link.setDataFolder(data.path() + "/");
        ScriptedModem m;
        m.values["CH"] = "E";
        connectAndRead(f, m);
        f.port.sent.clear();
        f.view.trace.clear();
        f.channels.clickItem(item);
        f.link.SpTBXSaveClick();
        m.pump(f);
        QCOMPARE(f.sentText(), commands);
        QVERIFY(!f.link.state().Writing);
        QCOMPARE(f.link.state().Channel, f.channels.itemText(item));
        // The key command is sent but never traced; its OK is.
        const QString traced = f.view.trace.join('|');
        QVERIFY(!traced.contains("ATKY"));
        QVERIFY(!traced.contains("0123456789"));
        QCOMPARE(f.view.trace.count("OK\r"), commands.size());
    }

    void allThreeInTheirFixedOrderThenReadAtTheNewRate()
    {
        QTemporaryDir data;
        writeKeyFile(data.path(), QString(28, 'a'), {{"E", "1234"}});
        LinkFixture f;
        f.link.setDataFolder(data.path() + "/");
        ScriptedModem m;
        connectAndRead(f, m);
        f.port.sent.clear();
        f.baudRates.clickItem(0);
        f.channels.clickItem(2);
        f.powerLevels.clickItem(0);
        f.link.SpTBXSaveClick();
        m.pump(f);
        QCOMPARE(f.sentText(), QStringList({"+++", "ATPL0\r", "ATCHE\r", "ATKY" + QString(28, 'A') + "1234\r",
                                            "ATEE1\r", "ATBD3\r", "ATWR\r", "ATCN\r", "+++"}));
        const auto& s = f.link.state();
        QCOMPARE(s.BaudCode, 3);
        QCOMPARE(s.BaudRate, 9600);
        QCOMPARE(f.port.baud(), 9600);
        QVERIFY(s.AwaitingOK && f.timer.enabled());
        QVERIFY(!f.view.trace.contains("+++") || f.view.trace.lastIndexOf("+++") < f.view.trace.lastIndexOf("ATCN\r"));
        m.rate = 9600; // the modem switched after leaving command mode
        m.queued.clear();
        f.timer.tick();
        QCOMPARE(f.view.trace.last(), "Exit AT mode");
        m.pump(f);
        f.timer.tick();
        QCOMPARE(f.view.trace.at(f.view.trace.size() - 2), "Read parameters..");
        m.pump(f);
        QCOMPARE(f.baudRates.itemIndex(), 0);
        QCOMPARE(f.channels.itemText(f.channels.itemIndex()), "E");
        QCOMPARE(f.powerLevels.itemIndex(), 0);
        QVERIFY(!s.Reading && !f.view.save);
    }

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
    void presets()
    {
        QFETCH(bool, kelvara);
        QFETCH(QStringList, commands);
        QFETCH(QString, traceLine);
        QFETCH(int, rate);
        LinkFixture f;
        ScriptedModem m;
        connectAndRead(f, m);
        f.port.sent.clear();
        f.view.trace.clear();
        kelvara ? f.link.SpTBXKelvaraClick() : f.link.SpTBXFactoryClick();
        m.pump(f);
        QCOMPARE(f.sentText(), commands);
        QCOMPARE(f.view.trace.first(), traceLine);
        QCOMPARE(f.link.state().BaudRate, rate);
        QCOMPARE(f.port.baud(), rate);
        QVERIFY(f.timer.enabled()); // always the repeated handshake
        QVERIFY(!f.link.state().BaudChanged);
    }

    // Found by fuzzing: a click on the baud group while a write ran replaced
    // the code the write had sent, so the link ended at a rate the modem was
    // not set to, or at the baud code -1.
    void baudClickDuringAWriteKeepsTheWrittenRate_data()
    {
        QTest::addColumn<int>("write"); // 0 "Save" with 9600 pending, 1 Kelvara, 2 Factory
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<int>("rate");
        QTest::newRow("Save 9600, then 19200") << 0 << QList<int>{1} << 9600;
        QTest::newRow("Kelvara, then 9600") << 1 << QList<int>{0} << 19200;
        QTest::newRow("Factory, then 9600 and 19200") << 2 << QList<int>{0, 1} << 9600;
    }
    void baudClickDuringAWriteKeepsTheWrittenRate()
    {
        QFETCH(int, write);
        QFETCH(QList<int>, clicks);
        QFETCH(int, rate);
        LinkFixture f;
        ScriptedModem m;
        connectAndRead(f, m);
        if (write == 0) {
            f.baudRates.clickItem(0);
            f.link.SpTBXSaveClick();
        } else {
            write == 1 ? f.link.SpTBXKelvaraClick() : f.link.SpTBXFactoryClick();
        }
        f.port.receive(m.queued.takeFirst()); // the "OK" to "+++"
        for (int item : clicks)
            f.baudRates.clickItem(item);
        m.pump(f);
        const auto& s = f.link.state();
        QVERIFY(!s.Writing);
        QCOMPARE(s.BaudCode, rate == 9600 ? 3 : 4);
        QCOMPARE(s.BaudRate, rate);
        QCOMPARE(f.port.baud(), rate);
    }

    void refusedCommandStopsTheWriteAndKeepsChangesPending()
    {
        QTemporaryDir data;
        writeKeyFile(data.path(), QString(28, '1'), {{"D", "2222"}});
        LinkFixture f;
        f.link.setDataFolder(data.path() + "/");
        ScriptedModem m;
        connectAndRead(f, m);
        m.refuse = {"KY"};
        f.port.sent.clear();
        f.powerLevels.clickItem(1);
        f.channels.clickItem(1);
        f.baudRates.clickItem(0);
        f.link.SpTBXSaveClick();
        m.pump(f);
        QCOMPARE(f.sentText().size(), 4); // +++, ATPL1, ATCHD, ATKY...; nothing after the refusal
        QCOMPARE(f.view.errors, QStringList{"refused ATKY"});
        const auto& s = f.link.state();
        QVERIFY(!s.Writing && !s.BaudChanged);
        QCOMPARE(s.PowerLevel, 4);
        QCOMPARE(s.Channel, "C");
        QCOMPARE(s.NewPowerLevel, 1);
        QCOMPARE(s.NewChannel, "D");
        QCOMPARE(s.NewBaudCode, 3);
        QVERIFY(f.view.save); // Save can be tried again
        m.refuse.clear();
        f.port.sent.clear();
        f.link.SpTBXSaveClick();
        m.pump(f);
        QCOMPARE(f.sentText().mid(0, 3), QStringList({"+++", "ATPL1\r", "ATCHD\r"}));
        QCOMPARE(m.values["PL"], "1");
    }

    // The modem keeps what it accepted of a refused write in its working
    // memory, where the next ATWR would store it. The user gives up the
    // refused change and takes the rest back; the next Save, of something
    // else, sets the accepted setting back before it stores.
    void nextSaveSetsBackWhatARefusedWriteLeft_data()
    {
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QList<int>>("first");  // power, channel, baud positions; -1 = untouched
        QTest::addColumn<QList<int>>("second");
        QTest::addColumn<QStringList>("sent");  // by the second Save
        QTest::addColumn<QString>("param");
        QTest::addColumn<QString>("held");      // by the modem afterwards
        QTest::newRow("power accepted, baud refused")
            << "BD" << QList<int>{1, -1, 0} << QList<int>{4, 1, 1}
            << QStringList{"+++", "ATPL4\r", "ATCHD\r", "ATKY" + QString(28, '1') + "2222\r", "ATEE1\r", "ATWR\r",
                           "ATCN\r"}
            << "PL" << "4";
        QTest::newRow("channel accepted, key refused")
            << "KY" << QList<int>{-1, 1, -1} << QList<int>{2, 0, -1}
            << QStringList{"+++", "ATPL2\r", "ATCHC\r", "ATEE0\r", "ATWR\r", "ATCN\r"} << "CH" << "C";
    }
    void nextSaveSetsBackWhatARefusedWriteLeft()
    {
        QFETCH(QString, refused);
        QFETCH(QList<int>, first);
        QFETCH(QList<int>, second);
        QFETCH(QStringList, sent);
        QFETCH(QString, param);
        QFETCH(QString, held);
        QTemporaryDir data;
        writeKeyFile(data.path(), QString(28, '1'), {{"D", "2222"}});
        LinkFixture f;
        f.link.setDataFolder(data.path() + "/");
        ScriptedModem m;
        connectAndRead(f, m);
        const auto choose = [&f](const QList<int>& positions) {
            link::RadioGroupModel* groups[] = {&f.powerLevels, &f.channels, &f.baudRates};
            for (int i = 0; i < 3; ++i)
                if (positions[i] >= 0)
                    groups[i]->clickItem(positions[i]);
        };
        m.refuse = {refused};
        choose(first);
        f.link.SpTBXSaveClick();
        m.pump(f);
        QCOMPARE(f.view.errors.size(), 1);
        QVERIFY(m.values[param] != held); // the refused write's value, not stored
        m.refuse.clear();
        choose(second);
        f.port.sent.clear();
        f.link.SpTBXSaveClick();
        m.pump(f);
        QCOMPARE(f.sentText(), sent);
        QCOMPARE(m.values[param], held);
        QVERIFY(!f.link.state().Writing);
        QCOMPARE(f.view.errors.size(), 1);
    }

    void keyFileProblemsRefuseTheWriteBeforeAnythingIsSent_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("no file") << QString() << "missing";
        QTest::newRow("prefix too short") << "[NetworkKey]\r\nPrefix=0123\r\nD=1234\r\n" << "prefix";
        QTest::newRow("prefix not hex") << "[NetworkKey]\r\nPrefix=" + QString(27, '0') + "G\r\nD=1234\r\n" << "prefix";
        QTest::newRow("channel missing") << "[NetworkKey]\r\nPrefix=" + QString(28, '0') + "\r\nE=1234\r\n"
                                         << "channel key";
        QTest::newRow("channel too long") << "[NetworkKey]\r\nPrefix=" + QString(28, '0') + "\r\nD=12345\r\n"
                                          << "channel key";
    }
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
        f.link.SpTBXSaveClick();
        QVERIFY(f.port.sent.isEmpty());
        QCOMPARE(f.view.errors.size(), 1);
        QVERIFY2(f.view.errors[0].startsWith(message), qPrintable(f.view.errors[0]));
        QVERIFY(f.view.errors[0].contains("Vandrel.key"));
        QVERIFY(!f.view.errors[0].contains("1234"));
        QCOMPARE(f.link.state().NewChannel, "D");
        QCOMPARE(f.link.state().Channel, "C");
        QVERIFY(!f.link.state().Writing);
    }

    void newSequenceAbandonsTheUnfinishedOne()
    {
        LinkFixture f;
        ScriptedModem m;
        connectAndRead(f, m);
        m.silent = true;
        f.link.SpTBXReadClick(); // the modem stays silent: the read hangs
        QVERIFY(f.link.state().Reading);
        f.powerLevels.clickItem(1);
        QCOMPARE(f.link.state().PowerLevel, 1); // recorded, as a read is running
        const qsizetype before = f.port.sent.size();
        f.link.SpTBXKelvaraClick();
        QVERIFY(!f.link.state().Reading);
        QCOMPARE(f.link.state().StepQueue, QStringList{});
        QVERIFY(f.link.state().Writing);
        m.silent = false;
        m.queued = {"OK\r"};
        m.pump(f);
        // Only the write advanced on the replies: no leftover read command.
        QCOMPARE(f.sentText().mid(before), QStringList({"+++", "ATBD4\r", "ATPL4\r", "ATCHC\r", "ATEE0\r",
                                                        "ATDLFFFF\r", "ATGT100\r", "ATWR\r", "ATCN\r", "+++"}));
    }

    void lostPortIsReportedOnceAndLeavesTheLinkUsable()
    {
        LinkFixture f;
        ScriptedModem m;
        m.attach(f);
        f.comPorts.clickItem(0);
        m.pump(f);
        f.timer.tick();
        f.port.onError("Input/output error");
        f.port.onError("Input/output error");
        QCOMPARE(f.view.errors, QStringList{"lost COM3\nInput/output error"});
        QVERIFY(!f.port.isOpen());
        QVERIFY(!f.timer.enabled());
        QVERIFY(!f.view.busy && !f.view.read && !f.view.defaults);
        const auto& s = f.link.state();
        QVERIFY(!s.Connected && !s.AwaitingOK && !s.ReadAfterExit && !s.Reading);
        // A click on the same port tries it again.
        f.comPorts.clickItem(0);
        QVERIFY(f.port.isOpen());
        QVERIFY(f.timer.enabled());
    }

    void errorsInALineGoToTheReportAndTheNextLineStillRuns()
    {
        LinkFixture f;
        QStringList reports;
        f.link.reportError = [&](const char* event) { reports.append(event); };
        f.link.state().Writing = true;
        f.link.state().CommandQueue = {"ATWR\r", "ATCN\r"};
        // The port is closed: sending fails inside the handler.
        f.port.onData("OK\rOK\r");
        QCOMPARE(reports, QStringList({"ApdDataPacket1", "ApdDataPacket1"}));
        QCOMPARE(f.view.trace, QStringList({"OK\r", "ATWR\r", "OK\r", "ATCN\r"}));
    }

private:
    static void writeKeyFile(const QString& folder, const QString& prefix, const QList<QPair<QString, QString>>& keys)
    {
        QFile file(QDir(folder).filePath("Vandrel.key"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray text = "[NetworkKey]\r\nPrefix=" + prefix.toLatin1() + "\r\n";
        for (const auto& [channel, suffix] : keys)
            text += channel.toLatin1() + "=" + suffix.toLatin1() + "\r\n";
        file.write(text);
    }
};

QTEST_GUILESS_MAIN(TestModemLink)
#include "test_modem_link.moc"
