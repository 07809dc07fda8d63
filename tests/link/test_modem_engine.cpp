// The modem engine against the simulator's modem on a fake port and a fake
// clock: finding the modem at any rate and with any guard time, reading,
// writing, the presets; refusals, silences, late answers, radio traffic that
// says "OK", abandoned escapes; what each outcome says the modem holds; and
// never a byte of ours on the air.

#include "support/sim_world.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vandrel;
using link::BaudCode;
using link::Failed;
using link::ModemMemory;
using link::Operation;
using link::Parameter;
using test::SimModem;
using test::SimWorld;

namespace {

const QStringList kFindAndReadTrace = {"IDS_63\r", "OK\r",   "IDS_67", "OK\r",   "IDS_62", "IDS_63", "OK\r", "IDS_64",
                                       "4\r",      "IDS_65", "C\r",    "IDS_66", "4\r",    "IDS_67", "OK\r"};

// The window's way: a port click finds the modem, then it is read.
void findAndRead(SimWorld& w, int com = 3)
{
    QVERIFY(w.engine.find(com));
    w.settle();
    QVERIFY(w.engine.connected());
    QVERIFY(w.engine.read());
    w.settle();
}

link::ModemValues values(std::optional<int> baud, std::optional<int> channel, std::optional<int> power)
{
    link::ModemValues v;
    v.set(Parameter::Baud, baud);
    v.set(Parameter::Channel, channel);
    v.set(Parameter::Power, power);
    return v;
}

tools::sim::ModemParameters at19200(unsigned gt = 0x3E8)
{
    tools::sim::ModemParameters p;
    p.bd = 4;
    p.gt = gt;
    return p;
}

void writeKeyFile(const QString& folder)
{
    QFile file(QDir(folder).filePath("Vandrel.key"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[NetworkKey]\r\nPrefix=0123456789abcdef0123456789ab\r\nC=0000\r\nD=beef\r\n17=0017\r\n");
}

} // namespace

Q_DECLARE_METATYPE(vandrel::link::ModemValues)
Q_DECLARE_METATYPE(vandrel::link::Operation)

class TestModemEngine : public QObject {
    Q_OBJECT
private slots:
    void findAndReadAModemAt19200()
    {
        SimWorld w;
        w.plug(3, at19200());
        findAndRead(w);
        QCOMPARE(w.traceText(), kFindAndReadTrace);
        QCOMPARE(w.sentText(), QStringList({"+++", "ATCN\r", "+++", "ATBD\r", "ATCH\r", "ATPL\r", "ATCN\r"}));
        QCOMPARE(w.all<link::Found>().size(), 1);
        QCOMPARE(w.last<link::Found>().rate, BaudCode::Baud19200);
        QCOMPARE(w.last<link::ValuesRead>().values, values(4, 0x0C, 4));
        QVERIFY(w.air().isEmpty());
        QVERIFY(!w.modem().modem->inCommandMode());
        // Answers are read as they come; once idle, radio traffic may gather.
        QVERIFY(w.port.gathering);
        QVERIFY(!w.activities.isEmpty() && w.activities.first().busy && !w.activities.last().busy);
    }

    // The modem's own guard time decides when its "OK" comes; the engine
    // learns it and the read's "+++" waits no longer than it needs.
    void theReadsEscapeFollowsTheGuardTimeTheModemShowed()
    {
        SimWorld w;
        w.plug(3, SimModem::kelvara());
        QVERIFY(w.engine.find(3));
        w.settle();
        QVERIFY(w.engine.read());
        const qint64 start = w.timer.now;
        w.settle();
        // 256 ms before "+++" plus a margin, 256 ms after it, the answers.
        QVERIFY2(w.timer.now - start < 800, qPrintable(QString::number(w.timer.now - start)));
        QCOMPARE(w.last<link::ValuesRead>().values, values(4, 0x0C, 4));
    }

    // The factory's modem at 9600: the 19200 attempt waits the longest guard
    // time for an answer (a modem with a long one may be there), then 9600.
    // Nothing in the trace marks the second rate.
    void modemAt9600IsFoundAtTheSecondRate()
    {
        SimWorld w;
        w.plug(3);
        const qint64 start = w.timer.now;
        findAndRead(w);
        QCOMPARE(w.last<link::Found>().rate, BaudCode::Baud9600);
        QVERIFY(w.timer.now - start < 10000);
        QCOMPARE(w.engine.rate(), BaudCode::Baud9600);
        QCOMPARE(w.port.baud(), 9600);
        QCOMPARE(w.traceText().mid(0, 3), QStringList({"IDS_63\r", "OK\r", "IDS_67"}));
        QCOMPARE(w.last<link::ValuesRead>().values, values(3, 0x0C, 4));
        QVERIFY(w.air().isEmpty());
    }

    // Any guard time up to the module's maximum, at either Kelvara rate: found,
    // and no "+++" of ours goes on the air.
    void anyGuardTimeIsFoundWithNothingOnTheAir_data()
    {
        QTest::addColumn<unsigned>("bd");
        QTest::addColumn<unsigned>("gt");
        for (unsigned bd : {4u, 3u})
            for (unsigned gt : {0x2u, 0x100u, 0x3E8u, 0x4B0u, 0x9C4u, 0xCE4u})
                QTest::addRow("BD %u GT %x", bd, gt) << bd << gt;
    }
    void anyGuardTimeIsFoundWithNothingOnTheAir()
    {
        QFETCH(unsigned, bd);
        QFETCH(unsigned, gt);
        SimWorld w;
        tools::sim::ModemParameters p;
        p.bd = bd;
        p.gt = gt;
        w.plug(3, p);
        const qint64 start = w.timer.now;
        findAndRead(w);
        QCOMPARE(int(w.last<link::Found>().rate), int(bd));
        QCOMPARE(w.last<link::ValuesRead>().values, values(int(bd), 0x0C, 4));
        QVERIFY(w.timer.now - start < 15000);
        QVERIFY2(w.air().isEmpty(), w.air().join('|').constData());
    }

    // Past the two Kelvara rates the six others follow, each named in the
    // trace and in the activity; a modem at none of them ends in NoModem
    // within 15 s, with the port closed so that the next find opens it anew.
    void searchOfEveryRate()
    {
        SimWorld w;
        const qint64 start = w.timer.now;
        QVERIFY(w.engine.find(7));
        w.settle();
        QCOMPARE(w.outcomes.size(), 1);
        QCOMPARE(w.last<Failed>().reason, Failed::Reason::NoModem);
        QCOMPARE(w.last<Failed>().operation, Operation::Find);
        QVERIFY2(w.timer.now - start <= 15000, qPrintable(QString::number(w.timer.now - start)));
        QVERIFY(!w.port.isOpen());
        QCOMPARE(w.engine.rate(), BaudCode::Baud19200);
        QCOMPARE(w.sentText(), QStringList(8, "+++"));
        const QStringList trace = w.traceText();
        QCOMPARE(trace.count("IDS_255"), 1);
        for (const char* rate : {"115200", "57600", "38400", "4800", "2400", "1200"})
            QVERIFY2(trace.contains(QStringLiteral("IDS_256 ") + rate), rate);
        QList<BaudCode> shown;
        for (const link::Activity& a : w.activities)
            if (a.searchingAt && (shown.isEmpty() || shown.last() != *a.searchingAt))
                shown.append(*a.searchingAt);
        QCOMPARE(shown.size(), 6);
        QVERIFY(!w.activities.last().searchingAt && !w.activities.last().busy);
    }

    void modemAtAnotherRateIsFoundThere_data()
    {
        QTest::addColumn<unsigned>("bd");
        for (unsigned bd : {7u, 6u, 5u, 2u, 1u, 0u})
            QTest::addRow("BD %u", bd) << bd;
    }
    void modemAtAnotherRateIsFoundThere()
    {
        QFETCH(unsigned, bd);
        SimWorld w;
        tools::sim::ModemParameters p;
        p.bd = bd;
        w.plug(3, p);
        findAndRead(w);
        QCOMPARE(int(w.last<link::Found>().rate), int(bd));
        QCOMPARE(w.last<link::ValuesRead>().values, values(int(bd), 0x0C, 4));
        // Set to 19200 and stored; the port follows.
        QVERIFY(w.engine.setKelvaraRate());
        w.settle();
        QCOMPARE(w.last<link::Stored>().rate, BaudCode::Baud19200);
        QVERIFY(w.last<link::Stored>().rateChanged);
        QCOMPARE(w.modem().stored.bd, 4u);
        QCOMPARE(w.port.baud(), 19200);
        QVERIFY(w.engine.find(3, true));
        w.settle();
        QCOMPARE(w.last<link::Found>().rate, BaudCode::Baud19200);
        QVERIFY(w.air().isEmpty());
    }

    // Another station sends "OK" 0.35 s after our "+++", within the modem's
    // guard time: the engine sends nothing until the modem's own answer, and
    // nothing of ours reaches the air.
    void radioOkWithinTheGuardTimeIsNotTheModems()
    {
        SimWorld w;
        w.plug(3, at19200());
        QVERIFY(w.engine.find(3));
        w.settle();
        QVERIFY(w.engine.read());
        // The read's "+++" goes out after the guard time of silence.
        w.port.sent.clear();
        w.waitUntilSent("+++");
        w.wait(350);
        w.radioLine("OK");
        w.wait(100);
        QCOMPARE(w.sentText().last(), "+++");
        w.settle();
        QCOMPARE(w.last<link::ValuesRead>().values, values(4, 0x0C, 4));
        QVERIFY2(w.air().isEmpty(), w.air().join('|').constData());
    }

    // Radio lines of any content, "OK" and "ERROR" among them, every 300 ms
    // through a find, a read and a write: no line passes for an answer, none
    // starves a command, nothing of ours on the air.
    void radioTrafficNeverPassesForAnAnswer_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("OK") << QByteArray("OK");
        QTest::newRow("ERROR") << QByteArray("ERROR");
        QTest::newRow("a value") << QByteArray("3");
        QTest::newRow("scores") << QByteArray("RACE 12 LANE 3 00:41.27");
    }
    void radioTrafficNeverPassesForAnAnswer()
    {
        QFETCH(QByteArray, line);
        SimWorld w;
        w.plug(3, at19200());
        QVERIFY(w.engine.find(3));
        const auto traffic = [&](qint64 ms) {
            for (qint64 t = 0; t < ms; t += 300) {
                w.wait(300);
                w.radioLine(line, 3);
            }
        };
        traffic(8000);
        QCOMPARE(w.last<link::Found>().rate, BaudCode::Baud19200);
        QVERIFY(w.engine.read());
        traffic(5000);
        QCOMPARE(w.last<link::ValuesRead>().values, values(4, 0x0C, 4));
        QVERIFY(w.engine.write(values(std::nullopt, std::nullopt, 1)));
        traffic(5000);
        QCOMPARE(w.all<link::Stored>().size(), 1);
        QCOMPARE(w.modem().stored.pl, 1u);
        QVERIFY(w.all<Failed>().isEmpty());
        QVERIFY2(w.air().isEmpty(), w.air().join('|').constData());
    }

    // A stray "OK" while idle is only traced: it does not hold the next
    // operation back, however often it comes.
    void strayOkWhileIdleHoldsNothingBack()
    {
        SimWorld w;
        w.plug(3, at19200());
        findAndRead(w);
        for (int i = 0; i < 10; ++i) {
            w.wait(3000);
            w.radioLine("OK");
        }
        QVERIFY(w.engine.read());
        const qint64 start = w.timer.now;
        w.settle();
        QVERIFY(w.timer.now - start < 3000);
        QCOMPARE(w.all<link::ValuesRead>().size(), 2);
        QVERIFY(!w.activities.last().waitingForModem);
    }

    // A port click within a second of another: the first port's modem may have
    // taken our "+++" and be in command mode. Back on that port, the engine
    // waits for it to leave command mode, and finds it within the search's 15 s.
    void backToAPortWhoseEscapeWasAbandoned()
    {
        SimWorld w;
        w.plug(1, at19200());
        w.plug(2, at19200());
        QVERIFY(w.engine.find(1));
        w.wait(900);
        QVERIFY(w.engine.find(2));
        w.settle();
        QVERIFY(w.engine.read());
        w.settle();
        QCOMPARE(w.last<link::ValuesRead>().values, values(4, 0x0C, 4));
        const qint64 click = w.timer.now;
        QVERIFY(w.engine.find(1));
        w.wait(100);
        QVERIFY(w.activities.last().waitingForModem);
        w.settle();
        QCOMPARE(w.last<link::Found>().comNumber, 1);
        QVERIFY2(w.timer.now - click <= 15000, qPrintable(QString::number(w.timer.now - click)));
        QVERIFY(w.air().isEmpty());
    }

    // The modem leaves command mode 2 s after its last valid command (CT 0x14)
    // and falls silent on a command: no ATCN after the time-out, which would
    // go on the air.
    void noLeaveAfterATimeOutWithAShortCommandModeTimeOut()
    {
        SimWorld w;
        tools::sim::ModemParameters p = at19200();
        p.ct = 0x14;
        w.plug(3, p, {{}, {"CH"}, {}});
        findAndRead(w);
        QCOMPARE(w.last<Failed>().reason, Failed::Reason::NoAnswer);
        QCOMPARE(w.last<Failed>().command, "ATCH");
        QCOMPARE(w.sentText().last(), "ATCH\r");
        QVERIFY2(w.air().isEmpty(), w.air().join('|').constData());
    }

    // A query answered with "ERROR", or with no valid value, gives no value;
    // a reply too long to keep is no answer at all.
    void readValuesAndNonValues()
    {
        SimWorld w;
        w.plug(3, at19200(), {{"PL"}, {}, {}});
        findAndRead(w);
        QCOMPARE(w.last<link::ValuesRead>().values, values(4, 0x0C, std::nullopt));

        SimWorld v;
        v.plug(3, at19200(), {{}, {"PL"}, {}});
        QVERIFY(v.engine.find(3));
        v.settle();
        QVERIFY(v.engine.read());
        v.waitUntilSent("ATPL\r");
        v.port.receive(QByteArray(5000, '0') + '\r');
        v.settle();
        QCOMPARE(v.last<Failed>().command, "ATPL");
        QCOMPARE(v.last<Failed>().reason, Failed::Reason::NoAnswer);
        QVERIFY(v.all<link::ValuesRead>().isEmpty());
        QVERIFY(std::any_of(v.trace.begin(), v.trace.end(), [](const link::TraceLine& l) { return l.cut; }));
    }

    void writes_data()
    {
        QTest::addColumn<link::ModemValues>("changes");
        QTest::addColumn<QStringList>("wire");
        QTest::addColumn<QStringList>("traced");
        QTest::newRow("power") << values(std::nullopt, std::nullopt, 2)
                               << QStringList{"+++", "ATPL2\r", "ATWR\r", "ATCN\r"}
                               << QStringList{"IDS_93", "+++",  "OK\r",   "ATPL2\r", "OK\r",
                                              "ATWR\r", "OK\r", "ATCN\r", "OK\r"};
        QTest::newRow("channel C") << values(std::nullopt, 0x0C, std::nullopt)
                                   << QStringList{"+++", "ATCHC\r", "ATEE0\r", "ATWR\r", "ATCN\r"} << QStringList{};
        QTest::newRow("channel D carries its key")
            << values(std::nullopt, 0x0D, std::nullopt)
            << QStringList{"+++", "ATCHD\r", "ATKY0123456789ABCDEF0123456789ABBEEF\r", "ATEE1\r", "ATWR\r", "ATCN\r"}
            << QStringList{"IDS_93",  "+++",  "OK\r",   "ATCHD\r", "OK\r",   "OK\r",
                           "ATEE1\r", "OK\r", "ATWR\r", "OK\r",    "ATCN\r", "OK\r"};
        QTest::newRow("all three in their order")
            << values(3, 0x17, 0)
            << QStringList{"+++",     "ATPL0\r", "ATCH17\r", "ATKY0123456789ABCDEF0123456789AB0017\r",
                           "ATEE1\r", "ATBD3\r", "ATWR\r",   "ATCN\r"}
            << QStringList{};
    }
    void writes()
    {
        QFETCH(link::ModemValues, changes);
        QFETCH(QStringList, wire);
        QFETCH(QStringList, traced);
        QTemporaryDir data;
        writeKeyFile(data.path());
        SimWorld w;
        w.engine.setDataFolder(data.path() + "/");
        w.plug(3, at19200());
        findAndRead(w);
        w.port.sent.clear();
        w.trace.clear();
        QVERIFY(w.engine.write(changes));
        w.settle();
        QCOMPARE(w.sentText(), wire);
        if (!traced.isEmpty())
            QCOMPARE(w.traceText(), traced);
        for (const link::TraceLine& l : w.trace)
            QVERIFY2(!l.text.contains("BEEF") && !l.text.contains("0123456789AB"), qPrintable(l.text));
        const link::Stored stored = w.last<link::Stored>();
        QCOMPARE(stored.written, changes);
        const tools::sim::ModemParameters& s = w.modem().stored;
        if (changes.get(Parameter::Power))
            QCOMPARE(int(s.pl), *changes.get(Parameter::Power));
        if (changes.get(Parameter::Channel)) {
            QCOMPARE(int(s.ch), *changes.get(Parameter::Channel));
            QCOMPARE(s.ee, changes.get(Parameter::Channel) == 0x0C ? 0u : 1u);
        }
        QCOMPARE(stored.rateChanged, changes.get(Parameter::Baud).has_value());
        if (stored.rateChanged) {
            QCOMPARE(w.port.baud(), 9600);
            QVERIFY(w.engine.find(3, true));
            w.settle();
            QVERIFY(w.engine.read());
            w.settle();
            QCOMPARE(w.last<link::ValuesRead>().values, values(3, 0x17, 0));
        }
        QVERIFY(w.air().isEmpty());
    }

    void presets_data()
    {
        QTest::addColumn<Operation>("preset");
        QTest::addColumn<QStringList>("wire");
        QTest::addColumn<int>("rate");
        QTest::newRow("Kelvara") << Operation::KelvaraPreset
                                 << QStringList{"+++",        "ATBD4\r",   "ATPL4\r", "ATCHC\r", "ATEE0\r",
                                                "ATDLFFFF\r", "ATGT100\r", "ATWR\r",  "ATCN\r"}
                                 << 19200;
        QTest::newRow("Factory") << Operation::FactoryPreset << QStringList{"+++", "ATRE\r", "ATWR\r", "ATCN\r"}
                                 << 9600;
    }
    void presets()
    {
        QFETCH(Operation, preset);
        QFETCH(QStringList, wire);
        QFETCH(int, rate);
        SimWorld w;
        tools::sim::ModemParameters p = at19200();
        p.pl = 1;
        p.ch = 0x12;
        w.plug(3, p);
        findAndRead(w);
        w.port.sent.clear();
        QVERIFY(w.engine.applyPreset(preset));
        w.settle();
        QCOMPARE(w.sentText(), wire);
        QVERIFY(w.last<link::Stored>().rateChanged);
        QCOMPARE(w.port.baud(), rate);
        QVERIFY(w.engine.find(3, true));
        w.settle();
        QVERIFY(w.engine.read());
        w.settle();
        QCOMPARE(w.last<link::ValuesRead>().values, values(rate == 9600 ? 3 : 4, 0x0C, 4));
        QVERIFY(w.air().isEmpty());
    }

    void keyFileProblemsRefuseTheWriteBeforeAnythingIsSent()
    {
        QTemporaryDir data;
        SimWorld w;
        w.engine.setDataFolder(data.path() + "/");
        w.plug(3, at19200());
        findAndRead(w);
        w.port.sent.clear();
        QVERIFY(w.engine.write(values(std::nullopt, 0x0D, 2)));
        QCOMPARE(w.last<Failed>().reason, Failed::Reason::KeyUnavailable);
        QCOMPARE(w.last<Failed>().channel, 0x0D);
        QVERIFY(w.port.sent.isEmpty());
        QVERIFY(!w.engine.busy());
    }

    // Refused before ATWR: the modem, still listening, is reset to what it
    // stored; nothing is stored, its working memory is as the write found it.
    void refusalResetsTheModemToWhatItStored_data()
    {
        QTest::addColumn<QString>("refused");
        QTest::addColumn<Operation>("operation");
        QTest::newRow("ATCH of a write") << "CH" << Operation::Write;
        QTest::newRow("ATWR of a write") << "WR" << Operation::Write;
        QTest::newRow("ATWR of the factory preset") << "WR" << Operation::FactoryPreset;
        QTest::newRow("ATGT of the Kelvara preset") << "GT" << Operation::KelvaraPreset;
    }
    void refusalResetsTheModemToWhatItStored()
    {
        QFETCH(QString, refused);
        QFETCH(Operation, operation);
        SimWorld w;
        tools::sim::ModemParameters p = at19200();
        p.pl = 1;
        w.plug(3, p, {{refused.toStdString()}, {}, {}});
        findAndRead(w);
        const tools::sim::ModemParameters before = w.modem().stored;
        if (operation == Operation::Write)
            QVERIFY(w.engine.write(values(std::nullopt, 0x0C, 3)));
        else
            QVERIFY(w.engine.applyPreset(operation));
        w.settle();
        const Failed f = w.last<Failed>();
        QCOMPARE(f.reason, Failed::Reason::Refused);
        QVERIFY2(f.command.startsWith("AT" + refused), qPrintable(f.command));
        QCOMPARE(f.memory, ModemMemory::ResetToStored);
        QCOMPARE(w.sentText().last(), "ATFR\r");
        QCOMPARE(w.modem().stored, before);
        w.wait(500);
        QCOMPARE(w.modem().modem->parameters(), before);
        QVERIFY(w.air().isEmpty());
        if (refused == "WR")
            return;
        // A later write stores what it writes and nothing of the failed one.
        QVERIFY(w.engine.find(3, true));
        w.settle();
        QVERIFY(w.engine.write(values(std::nullopt, std::nullopt, 2)));
        w.settle();
        tools::sim::ModemParameters expected = before;
        expected.pl = 2;
        QCOMPARE(w.modem().stored, expected);
    }

    // Silent on a command before ATWR: the modem may have taken settings it
    // has not stored. Nothing more goes out; the next write resets it first
    // (once it has left command mode), so that its ATWR stores only what it
    // writes.
    void silenceBeforeTheStoreIsSaidAndMendedByTheNextWrite()
    {
        SimWorld w;
        w.plug(3, at19200(), {{}, {"EE"}, {}});
        findAndRead(w);
        const tools::sim::ModemParameters before = w.modem().stored;
        QVERIFY(w.engine.write(values(std::nullopt, 0x0C, 1)));
        w.settle();
        QCOMPARE(w.last<Failed>().memory, ModemMemory::MayHoldChanges);
        QCOMPARE(w.last<Failed>().command, "ATEE0");
        QCOMPARE(w.sentText().last(), "ATEE0\r");
        QCOMPARE(w.modem().stored, before);
        w.port.sent.clear();
        QVERIFY(w.engine.write(values(std::nullopt, std::nullopt, 3)));
        w.settle();
        QCOMPARE(w.sentText().mid(0, 2), QStringList({"+++", "ATFR\r"}));
        QCOMPARE(w.last<link::Stored>().written, values(std::nullopt, std::nullopt, 3));
        tools::sim::ModemParameters expected = before;
        expected.pl = 3;
        QCOMPARE(w.modem().stored, expected);
        QVERIFY(w.air().isEmpty());
    }

    // ATWR answered late: the outcome is unknown and said so; the late "OK"
    // is taken for no other command's answer, and nothing follows it.
    void lateAnswerToTheStoreIsOutcomeUnknown()
    {
        SimWorld w;
        w.plug(3, at19200(), {{}, {}, {{"WR", std::chrono::milliseconds(3000)}}});
        findAndRead(w);
        QVERIFY(w.engine.write(values(3, std::nullopt, std::nullopt)));
        w.settle();
        QCOMPARE(w.last<Failed>().memory, ModemMemory::MayHaveStored);
        QCOMPARE(w.last<Failed>().command, "ATWR");
        QCOMPARE(w.sentText().last(), "ATWR\r");
        w.wait(15000);
        QCOMPARE(w.sentText().last(), "ATWR\r");
        // It did store: the reset and a new search show it at 9600.
        QCOMPARE(w.modem().stored.bd, 3u);
        QVERIFY(w.engine.resetToStored());
        w.settle();
        QVERIFY(std::holds_alternative<link::ResetDone>(w.outcomes.last()));
        QVERIFY(w.engine.find(3, true));
        w.settle();
        QCOMPARE(w.last<link::Found>().rate, BaudCode::Baud9600);
        QVERIFY(w.air().isEmpty());
    }

    void portLostMidWriteSaysWhatTheModemMayHold()
    {
        SimWorld w;
        w.plug(3, at19200(), {{}, {}, {{"WR", std::chrono::milliseconds(500)}}});
        findAndRead(w);
        QVERIFY(w.engine.write(values(std::nullopt, std::nullopt, 0)));
        w.waitUntilSent("ATWR\r");
        w.engine.portLost("gone");
        QCOMPARE(w.last<Failed>().reason, Failed::Reason::PortLost);
        QCOMPARE(w.last<Failed>().memory, ModemMemory::MayHaveStored);
        QCOMPARE(w.last<Failed>().detail, "gone");
        QVERIFY(!w.engine.busy() && !w.port.isOpen() && !w.engine.connected());
        w.wait(5000);
        QCOMPARE(w.outcomes.size(), 3);
    }

    // The program stops while a write runs: the write ends first, then the
    // port closes; a search is simply left.
    void finishAndStopLetsAWriteEnd()
    {
        SimWorld w;
        w.plug(3, at19200(), {{}, {}, {{"PL", std::chrono::milliseconds(300)}}});
        findAndRead(w);
        QVERIFY(w.engine.write(values(std::nullopt, std::nullopt, 1)));
        w.waitUntilSent("ATPL1\r");
        bool done = false;
        w.engine.finishAndStop([&] { done = true; });
        QVERIFY(!done);
        w.settle();
        QVERIFY(done);
        QCOMPARE(w.modem().stored.pl, 1u);
        QVERIFY(!w.port.isOpen());

        SimWorld v;
        v.plug(3, at19200());
        QVERIFY(v.engine.find(3));
        v.wait(300);
        bool left = false;
        v.engine.finishAndStop([&] { left = true; });
        QVERIFY(left && !v.port.isOpen() && !v.engine.busy());
    }

    void operationsWaitForAModemAndForEachOther()
    {
        SimWorld w;
        QVERIFY(!w.engine.read());
        QVERIFY(!w.engine.write(values(std::nullopt, std::nullopt, 1)));
        QVERIFY(!w.engine.applyPreset(Operation::FactoryPreset));
        w.plug(3, at19200());
        QVERIFY(w.engine.find(3));
        QVERIFY(!w.engine.read());
        w.settle();
        QVERIFY(w.engine.read());
        QVERIFY(!w.engine.write(values(std::nullopt, std::nullopt, 1)));
        QVERIFY(!w.engine.find(3, true));
        w.settle();
        QVERIFY(w.port.sent.count("+++") == 2);
    }
};

QTEST_APPLESS_MAIN(TestModemEngine)
#include "test_modem_engine.moc"
