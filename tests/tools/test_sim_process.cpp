// vandrel-sim as a program sees it: a serial port behind a pseudo-terminal, a port link and a state file.

#include "sim_client.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <ctime>
#include <memory>

using vandrel::tools::test::AirRecord;
using vandrel::tools::test::readCommandRecord;
using vandrel::tools::test::readStateFile;
using vandrel::tools::test::RecordedCommand;
using vandrel::tools::test::SimPort;
using vandrel::tools::test::SimProcess;
using vandrel::tools::test::writeFleetFile;

namespace {

constexpr int kGuardMs = 100;
const QByteArray kKey = "0123456789ABCDEF0123456789ABCDEF";

qint64 monotonicNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// How long the process `pid` (0: this thread) has waited, runnable, for a
// CPU since it started, in nanoseconds; 0 when the kernel keeps no such
// count (the wall clock alone judges then, as on an idle machine).
qint64 runQueueWaitNs(qint64 pid)
{
    QFile file(pid == 0 ? QStringLiteral("/proc/thread-self/schedstat")
                        : QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = file.readAll().simplified().split(' ');
    bool ok = false;
    const qint64 waited = fields.size() >= 2 ? fields.at(1).toLongLong(&ok) : 0;
    return ok ? waited : 0;
}

QByteArray fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestSimProcess : public QObject {
    Q_OBJECT

private slots:
    void init();
    void readyLineAndPortLink_data();
    void readyLineAndPortLink();
    void portLinkConflicts();
    void defaultFolders_data();
    void defaultFolders();
    void handshakeHonoursGuardTime();
    void defaultGuardTimeIsOneSecond();
    void wrongRateIsIgnored();
    void baudChangeTakesEffectAfterCn();
    void storedValuesSurviveRestart();
    void damagedStateFileIsRefused_data();
    void damagedStateFileIsRefused();
    void recordHidesTheKey();
    void vanishAfterHangsUpTheClient();
    void errorAndSilentOn();
    void noiseWhileIdle();
    void splitReplies();
    void timingRecord();
    void pacedAtTheLineRate();
    void receiveFifo();
    void airFlood_data();
    void airFlood();
    void airFloodStartsLate();
    void radioLinesOutsideCommandMode();
    void lateAnswers();
    void airRecord();
    void identityAndShortCommandModeTimeOut();
    void writeTakesItsStoringTime();
    void softwareReset();
    void radioTexts();
    void unplugBySignal();
    void fleetOneAfterAnother();
    void fleetBehindTheSamePort();
    void badCommandLine_data();
    void badCommandLine();

private:
    QString path(const QString& name) const { return dir_->filePath(name); }
    // --com, the folders of this test and a short guard time, then `extra`.
    QStringList args(int com, const QStringList& extra = {}) const;

    std::unique_ptr<QTemporaryDir> dir_;
};

void TestSimProcess::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

QStringList TestSimProcess::args(int com, const QStringList& extra) const
{
    return QStringList{"--com",      QString::number(com),     "--ports-dir", path("ports"),
                       "--state",    path("state.ini"),        "--record",    path("record.txt"),
                       "--guard-ms", QString::number(kGuardMs)} +
        extra;
}

void TestSimProcess::readyLineAndPortLink_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestSimProcess::readyLineAndPortLink()
{
    QFETCH(int, signal);
    SimProcess sim(args(4));
    QVERIFY(sim.ready());
    QCOMPARE(sim.com(), 4);
    QVERIFY(sim.device().startsWith("/dev/pts/"));
    const QFileInfo link(path("ports/com4"));
    QVERIFY(link.isSymLink());
    QCOMPARE(link.symLinkTarget(), sim.device());

    QCOMPARE(sim.stop(signal), 0);
    QVERIFY(!QFileInfo(path("ports/com4")).isSymLink());
}

void TestSimProcess::portLinkConflicts()
{
    QVERIFY(QDir().mkpath(path("ports")));
    // Left behind by a simulator that was killed: replaced.
    QVERIFY(QFile::link("/dev/pts/99999", path("ports/com2")));
    SimProcess first(args(2));
    QVERIFY(first.ready());
    QCOMPARE(QFileInfo(path("ports/com2")).symLinkTarget(), first.device());

    // Held by a running simulator: refused, and the link stays the first one's.
    SimProcess second(args(2));
    QVERIFY(!second.ready());
    QCOMPARE(second.waitForExit(5000), 1);
    QVERIFY(second.process().readAllStandardError().contains("COM2"));
    QCOMPARE(QFileInfo(path("ports/com2")).symLinkTarget(), first.device());

    // Not a link: the user's file, never touched.
    QFile own(path("ports/com3"));
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.write("keep");
    own.close();
    SimProcess third(args(3));
    QCOMPARE(third.waitForExit(5000), 1);
    QCOMPARE(fileText(path("ports/com3")), QByteArray("keep"));

    // Without --com the first free number: 1, then past the taken 2 and 3.
    QStringList automatic = args(1);
    automatic.remove(0, 2);
    SimProcess fourth(automatic);
    SimProcess fifth(automatic);
    QCOMPARE(fourth.com(), 1);
    QCOMPARE(fifth.com(), 4);
    QCOMPARE(QFileInfo(path("ports/com4")).symLinkTarget(), fifth.device());
}

// clang-format off
void TestSimProcess::defaultFolders_data()
{
    QTest::addColumn<QString>("xdgDataHome");
    QTest::addColumn<QString>("dataFolder"); // below the test folder

    QTest::newRow("XDG_DATA_HOME") << "xdg" << "xdg/Hollin/Tarnfield/";
    QTest::newRow("relative XDG_DATA_HOME falls back to HOME") << "relative" << "home/.local/share/Hollin/Tarnfield/";
    QTest::newRow("no XDG_DATA_HOME") << "" << "home/.local/share/Hollin/Tarnfield/";
}
// clang-format on

void TestSimProcess::defaultFolders()
{
    QFETCH(QString, xdgDataHome);
    QFETCH(QString, dataFolder);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", path("home"));
    environment.remove("XDG_DATA_HOME");
    if (xdgDataHome == "relative")
        environment.insert("XDG_DATA_HOME", "relative/share");
    else if (!xdgDataHome.isEmpty())
        environment.insert("XDG_DATA_HOME", path(xdgDataHome));

    SimProcess sim({"--com", "7", "--guard-ms", QString::number(kGuardMs)}, environment);
    QVERIFY(sim.ready());
    QCOMPARE(QFileInfo(path(dataFolder + "ports/com7")).symLinkTarget(), sim.device());

    SimPort port(sim.device(), 9600);
    QVERIFY(port.enterCommandMode(kGuardMs));
    QCOMPARE(port.command("ATCH12"), "OK\r");
    QCOMPARE(port.command("ATWR"), "OK\r");
    QVERIFY(fileText(path(dataFolder + "sim/com7.ini")).contains("CH=12\n"));
}

void TestSimProcess::handshakeHonoursGuardTime()
{
    SimProcess sim(args(1));
    SimPort port(sim.device(), 9600);
    QVERIFY(port.isOpen());

    QThread::msleep(2 * kGuardMs);
    QElapsedTimer sinceSent;
    sinceSent.start();
    port.send("+++");
    QCOMPARE(port.readLine(2000), "OK\r");
    QVERIFY2(sinceSent.elapsed() >= kGuardMs, "OK came before the guard time after +++");
    QCOMPARE(port.command("ATCN"), "OK\r");

    // "+++" right behind other data is data too.
    QThread::msleep(2 * kGuardMs);
    port.send("x+++");
    QCOMPARE(port.readFor(kGuardMs * 4), "");
    QVERIFY(port.enterCommandMode(kGuardMs));
}

void TestSimProcess::defaultGuardTimeIsOneSecond()
{
    QStringList moduleDefaults = args(1);
    moduleDefaults.remove(moduleDefaults.indexOf("--guard-ms"), 2);
    SimProcess sim(moduleDefaults);
    SimPort port(sim.device(), 9600);

    QThread::msleep(1100);
    QElapsedTimer sinceSent;
    sinceSent.start();
    port.send("+++");
    QCOMPARE(port.readLine(3000), "OK\r");
    QVERIFY(sinceSent.elapsed() >= 1000);
    QCOMPARE(port.command("ATGT"), "3E8\r");
    QCOMPARE(port.command("ATCT"), "64\r");
}

void TestSimProcess::wrongRateIsIgnored()
{
    SimProcess sim(args(1));
    SimPort port(sim.device(), 19200);

    QThread::msleep(2 * kGuardMs);
    port.send("+++");
    QCOMPARE(port.readFor(kGuardMs * 4), "");

    QVERIFY(port.setSpeed(9600));
    QVERIFY(port.enterCommandMode(kGuardMs));
    QVERIFY(port.setSpeed(19200));
    port.send("ATCH11\r");
    QCOMPARE(port.readFor(300), "");
    QVERIFY(port.setSpeed(9600));
    QCOMPARE(port.command("ATCH"), "C\r");
}

void TestSimProcess::baudChangeTakesEffectAfterCn()
{
    SimProcess sim(args(1));
    SimPort port(sim.device(), 9600);
    QVERIFY(port.enterCommandMode(kGuardMs));
    QCOMPARE(port.command("ATBD4"), "OK\r");
    QCOMPARE(port.command("ATBD"), "4\r");  // still at 9600 until CN
    QCOMPARE(port.command("ATCN"), "OK\r"); // readable at the old rate

    QThread::msleep(2 * kGuardMs);
    port.send("+++");
    QCOMPARE(port.readFor(kGuardMs * 4), "");

    QVERIFY(port.setSpeed(19200));
    QVERIFY(port.enterCommandMode(kGuardMs));
    QCOMPARE(port.command("ATBD"), "4\r");
}

void TestSimProcess::storedValuesSurviveRestart()
{
    {
        SimProcess sim(args(5));
        SimPort port(sim.device(), 9600);
        QVERIFY(port.enterCommandMode(kGuardMs));
        for (const QByteArray& command : {QByteArray("ATCH11"), QByteArray("ATPL2"), "ATKY" + kKey, QByteArray("ATEE1"),
                                          QByteArray("ATBD4"), QByteArray("ATWR")})
            QCOMPARE(port.command(command), "OK\r");
        // Set after the store: lost with the restart.
        QCOMPARE(port.command("ATDL1234"), "OK\r");
        QCOMPARE(port.command("ATCN"), "OK\r");
        QCOMPARE(sim.stop(SIGTERM), 0);
    }
    const QByteArray stored = fileText(path("state.ini"));
    QVERIFY(stored.contains("CH=11\n"));
    QVERIFY(!stored.contains("0123456789"));

    {
        SimProcess sim(args(5));
        SimPort port(sim.device(), 19200);
        QVERIFY(port.enterCommandMode(kGuardMs));
        QCOMPARE(port.command("ATCH"), "11\r");
        QCOMPARE(port.command("ATPL"), "2\r");
        QCOMPARE(port.command("ATEE"), "1\r");
        QCOMPARE(port.command("ATDL"), "0\r");
        // RE brings the factory values back but stores nothing by itself.
        QCOMPARE(port.command("ATRE"), "OK\r");
        QCOMPARE(port.command("ATCH"), "C\r");
        QCOMPARE(sim.stop(SIGTERM), 0);
    }
    QCOMPARE(fileText(path("state.ini")), stored);

    // Start options win over the stored values.
    SimProcess sim(args(5, {"--channel", "14", "--power", "0", "--baud-code", "3"}));
    SimPort port(sim.device(), 9600);
    QVERIFY(port.enterCommandMode(kGuardMs));
    QCOMPARE(port.command("ATCH"), "14\r");
    QCOMPARE(port.command("ATPL"), "0\r");
    QCOMPARE(port.command("ATEE"), "1\r");
}

void TestSimProcess::damagedStateFileIsRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("value out of range") << QByteArray("[Stored]\nCH=18\n");
    QTest::newRow("unknown key") << QByteArray("[Stored]\nBD=3\nXX=1\n");
    QTest::newRow("not hexadecimal") << QByteArray("PL=four\n");
}

void TestSimProcess::damagedStateFileIsRefused()
{
    QFETCH(QByteArray, content);
    QFile file(path("state.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    SimProcess sim(args(6));
    QVERIFY(!sim.ready());
    QCOMPARE(sim.waitForExit(5000), 1);
    QVERIFY(sim.process().readAllStandardError().contains(path("state.ini").toLocal8Bit()));
    QVERIFY(!QFileInfo(path("ports/com6")).isSymLink());
    QCOMPARE(fileText(path("state.ini")), content);
}

void TestSimProcess::recordHidesTheKey()
{
    SimProcess sim(args(1));
    SimPort port(sim.device(), 9600);
    QVERIFY(port.enterCommandMode(kGuardMs));
    QCOMPARE(port.command("ATCH11"), "OK\r");
    QCOMPARE(port.command("at ky " + kKey.toLower()), "OK\r");
    QCOMPARE(port.command("ATKY"), "OK\r");
    QCOMPARE(port.command("ATWR"), "OK\r");
    QCOMPARE(port.command("ATCN"), "OK\r");
    QCOMPARE(sim.stop(SIGTERM), 0);

    QCOMPARE(fileText(path("record.txt")), "+++\nATCH11\nat ky<32 hex digits hidden>\nATKY\nATWR\nATCN\n");
    const QByteArray everything = sim.process().readAll() + sim.process().readAllStandardError() +
        fileText(path("state.ini")) + fileText(path("record.txt"));
    QVERIFY(!everything.toUpper().contains(kKey.left(8)));
}

void TestSimProcess::vanishAfterHangsUpTheClient()
{
    SimProcess sim(args(1, {"--vanish-after", "2"}));
    SimPort port(sim.device(), 9600);
    QVERIFY(port.enterCommandMode(kGuardMs)); // command 1
    QCOMPARE(port.command("ATCH"), "C\r");    // command 2 is still answered
    QVERIFY(port.waitForHangUp(3000));
    QCOMPARE(sim.waitForExit(5000), 0);
    QVERIFY(!QFileInfo(path("ports/com1")).isSymLink());
    QVERIFY(!SimPort(sim.device(), 9600).isOpen());
}

void TestSimProcess::errorAndSilentOn()
{
    SimProcess sim(args(1, {"--error-on", "ch", "--silent-on", "PL"}));
    SimPort port(sim.device(), 9600);
    QVERIFY(port.enterCommandMode(kGuardMs));
    QCOMPARE(port.command("ATCH"), "ERROR\r");
    QCOMPARE(port.command("ATCH11"), "ERROR\r");
    port.send("ATPL2\r");
    QCOMPARE(port.readFor(300), "");
    QCOMPARE(port.command("ATBD"), "3\r");
}

void TestSimProcess::noiseWhileIdle()
{
    SimProcess sim(args(1, {"--noise", "--seed", "7"}));
    SimPort port(sim.device(), 9600);
    const QByteArray noise = port.readFor(2500);
    QVERIFY(!noise.isEmpty());
    QVERIFY(!noise.contains('\r'));

    // In command mode the line is quiet, apart from the answers.
    QThread::msleep(2 * kGuardMs);
    port.send("+++");
    QVERIFY(port.readLine(2000).endsWith("OK\r"));
    QCOMPARE(port.readFor(1600), "");
    QCOMPARE(port.command("ATCH"), "C\r");
}

void TestSimProcess::splitReplies()
{
    SimProcess sim(args(1, {"--split"}));
    SimPort port(sim.device(), 9600);
    QVERIFY(port.enterCommandMode(kGuardMs));
    QElapsedTimer sinceSent;
    sinceSent.start();
    QCOMPARE(port.command("ATXX"), "ERROR\r");
    // Six bytes with a gap of a few ms after each but the last.
    QVERIFY(sinceSent.elapsed() >= 5 * 4);

    // A port switched to another speed in the middle of an answer reads the
    // rest of it as garbage: no CR ends the line.
    port.send("ATXX\r");
    QByteArray received;
    for (QDeadlineTimer deadline(2000); received.isEmpty() && !deadline.hasExpired();)
        received = port.readFor(1);
    QVERIFY(port.setSpeed(19200));
    received += port.readFor(200);
    QVERIFY(received.startsWith('E'));
    QVERIFY2(!received.contains('\r'), received.toHex(' ').constData());
}

// The record's times are on the client's clock: each command lies between
// the client's send and the answer, each answer before the client read it.
void TestSimProcess::timingRecord()
{
    SimProcess sim(args(1, {"--timing", path("timing.txt")}));
    SimPort port(sim.device(), 9600);
    QVERIFY(port.enterCommandMode(kGuardMs));
    const qint64 sent = monotonicNs();
    port.send("ATCH\r");
    QCOMPARE(port.readLine(1000), "C\r");
    const qint64 read = monotonicNs();
    QCOMPARE(port.command("ATKY" + kKey), "OK\r");
    QCOMPARE(sim.stop(SIGTERM), 0);

    const QList<QByteArray> lines = fileText(path("timing.txt")).split('\n');
    QCOMPARE(lines.size(), 7); // six events and the end of the last line
    QList<QByteArray> events;
    QList<qint64> times;
    for (const QByteArray& line : lines.mid(0, 6)) {
        const qsizetype space = line.indexOf(' ');
        times.append(line.left(space).toLongLong());
        events.append(line.mid(space + 1));
    }
    QCOMPARE(events,
             (QList<QByteArray>{"command +++", "reply OK", "command ATCH", "reply C",
                                "command ATKY<32 hex digits hidden>", "reply OK"}));
    QVERIFY(times[1] - times[0] >= kGuardMs * 1000000LL); // the guard time after "+++"
    QVERIFY(sent <= times[2] && times[2] <= times[3] && times[3] <= read);
}

void TestSimProcess::pacedAtTheLineRate()
{
    // 1200 baud: 10 bits take 8.3 ms, so "ERROR" CR takes 50 ms on the wire.
    for (const bool paced : {false, true}) {
        QStringList extra{"--baud-code", "0"};
        if (paced)
            extra << "--paced";
        SimProcess sim(args(1, extra));
        SimPort port(sim.device(), 1200);
        QVERIFY(port.enterCommandMode(kGuardMs));
        QElapsedTimer sinceSent;
        sinceSent.start();
        QCOMPARE(port.command("ATXX"), "ERROR\r");
        const qint64 ms = sinceSent.elapsed();
        if (paced)
            QVERIFY2(ms >= 49, qPrintable(QString::number(ms)));
        else
            QVERIFY2(ms < 40, qPrintable(QString::number(ms)));
    }
}

// A receive FIFO holds a short answer until the line has been quiet for four
// byte times, then hands it on whole; a flood comes in chunks of its trigger level.
void TestSimProcess::receiveFifo()
{
    SimProcess sim(args(1, {"--baud-code", "0", "--rx-fifo", "8", "--air-flood", "lines", "--air-start-ms", "1500"}));
    SimPort port(sim.device(), 1200);
    QVERIFY(port.enterCommandMode(kGuardMs));
    port.send("ATXX\r");
    QElapsedTimer sinceSent;
    sinceSent.start();
    QByteArray first;
    for (QDeadlineTimer deadline(2000); first.isEmpty() && !deadline.hasExpired();)
        first = port.readFor(1);
    // Six bytes and four of quiet at 8.3 ms each.
    QVERIFY2(sinceSent.elapsed() >= 80, qPrintable(QString::number(sinceSent.elapsed())));
    QCOMPARE(first, "ERROR\r");
    QCOMPARE(port.command("ATCN"), "OK\r");

    QByteArray flood;
    for (QDeadlineTimer deadline(3000); flood.size() < 64 && !deadline.hasExpired();) {
        const QByteArray chunk = port.readFor(1);
        QVERIFY2(chunk.isEmpty() || chunk.size() >= 8, chunk.constData());
        flood += chunk;
    }
    QVERIFY(flood.startsWith("0000001\r0000002\r"));
}

void TestSimProcess::airFlood_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("lines") << "lines";
    QTest::newRow("bytes") << "bytes";
}

// Data from the air fills the line at its full rate in data mode, stops
// while the modem is in command mode, and comes back after it.
void TestSimProcess::airFlood()
{
    QFETCH(QString, kind);
    SimProcess sim(args(1, {"--air-flood", kind}));
    SimPort port(sim.device(), 9600);
    const qint64 simWaitedBefore = runQueueWaitNs(sim.process().processId());
    const qint64 ownWaitedBefore = runQueueWaitNs(0);
    const qint64 start = monotonicNs();
    // What waited in the port before the clock started is not counted.
    QByteArray data = port.readFor(1);
    const QByteArray timed = port.readFor(1000);
    data += timed;
    const double seconds = double(monotonicNs() - start) / 1e9;
    // The time either process waited for a CPU is time the line may have
    // stood idle or the bytes unread: it is taken out for the lower bound,
    // so that a loaded machine does not fail the rate, while a flood with
    // gaps of its own still does. The upper bound holds under any load: the
    // simulator cannot send ahead of the clock, and what it sent before the
    // clock started was drained; only bytes still on their way to the port
    // then (one flood item, 64 bytes at most, while nothing holds them up)
    // come extra.
    const double waited = double(runQueueWaitNs(sim.process().processId()) - simWaitedBefore + runQueueWaitNs(0) -
                                 ownWaitedBefore) /
        1e9;
    // 9600 baud carry 960 bytes a second.
    const double least = 960 * 0.9 * (seconds - waited);
    const double most = 960 * 1.05 * seconds + 64;
    QVERIFY2(timed.size() > least && timed.size() < most,
             qPrintable(QStringLiteral("%1 bytes in %2 s, of which %3 s waiting for a CPU")
                            .arg(timed.size())
                            .arg(seconds)
                            .arg(waited)));
    if (kind == "lines") {
        QVERIFY(data.startsWith("0000001\r0000002\r0000003\r"));
        // Every line whole and in its turn: none lost, none cut.
        const QList<QByteArray> lines = data.left(data.lastIndexOf('\r')).split('\r');
        for (qsizetype i = 0; i < lines.size(); ++i)
            QCOMPARE(lines.at(i), QByteArray::number(i + 1).rightJustified(7, '0'));
    } else {
        QVERIFY(data.startsWith("ABCDEFGHIJKLMNOPQRSTUVWXYZABC"));
        QVERIFY(!data.contains('\r'));
    }

    QThread::msleep(2 * kGuardMs);
    port.send("+++");
    QByteArray beforeOk;
    for (QDeadlineTimer deadline(2000); !beforeOk.endsWith("OK\r") && !deadline.hasExpired();)
        beforeOk += port.readFor(5);
    QVERIFY(beforeOk.endsWith("OK\r"));
    // Lines stay whole: the answer comes after a CR, never inside a line.
    if (kind == "lines")
        QVERIFY(beforeOk.endsWith("\rOK\r"));
    QCOMPARE(port.readFor(300), "");
    QCOMPARE(port.command("ATCN"), "OK\r");
    QVERIFY(!port.readFor(300).isEmpty());
}

void TestSimProcess::airFloodStartsLate()
{
    SimProcess sim(args(1, {"--air-flood", "lines", "--air-start-ms", "600"}));
    SimPort port(sim.device(), 9600);
    QCOMPARE(port.readFor(300), "");
    QVERIFY(port.readFor(800).startsWith("0000001\r"));
}

// Lines from other stations come while the modem is in transparent mode,
// the guard time after "+++" included, and never in command mode.
void TestSimProcess::radioLinesOutsideCommandMode()
{
    SimProcess sim(args(1, {"--radio-lines", "40", "--seed", "3"}));
    SimPort port(sim.device(), 9600);
    const QByteArray idle = port.readFor(600);
    QVERIFY2(idle.count('\r') >= 10 && idle.count('\r') <= 17, idle.constData());
    for (const QByteArray& line : idle.split('\r')) {
        QVERIFY(line != "OK" && line != "ERROR");
        for (char c : line)
            QVERIFY2(c >= 0x20 && c < 0x7F, idle.toHex(' ').constData());
    }

    QThread::msleep(2 * kGuardMs);
    port.readFor(1);
    port.send("+++");
    QByteArray beforeOk;
    for (QDeadlineTimer deadline(2000); !beforeOk.endsWith("OK\r") && !deadline.hasExpired();)
        beforeOk += port.readFor(5);
    // At least one line in the 100 ms guard time, and the "OK" on a line of its own.
    QVERIFY2(beforeOk.count('\r') >= 2 && beforeOk.endsWith("\rOK\r"), beforeOk.constData());

    QCOMPARE(port.readFor(400), "");
    QCOMPARE(port.command("ATCH"), "C\r");
    QCOMPARE(port.readFor(200), "");
    QCOMPARE(port.command("ATCN"), "OK\r");
    QVERIFY(port.readFor(300).count('\r') >= 3);
}

// A late answer comes late, but the command works as soon as it arrives;
// the answers keep their order.
void TestSimProcess::lateAnswers()
{
    SimProcess sim(args(1, {"--late-on", "ch:400", "--late-on", "+++:300"}));
    SimPort port(sim.device(), 9600);
    QThread::msleep(2 * kGuardMs);
    QElapsedTimer clock;
    clock.start();
    port.send("+++");
    QCOMPARE(port.readLine(3000), "OK\r");
    QVERIFY2(clock.elapsed() >= kGuardMs + 300, qPrintable(QString::number(clock.elapsed())));

    clock.restart();
    port.send("ATCH11\rATWR\r");
    QCOMPARE(port.readFor(200), "");
    QVERIFY(fileText(path("state.ini")).contains("CH=11\n")); // stored before any answer
    QCOMPARE(port.readLine(1000), "OK\r");
    QVERIFY2(clock.elapsed() >= 400, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(port.readLine(100), "OK\r");

    clock.restart();
    QCOMPARE(port.command("ATPL"), "4\r");
    QVERIFY(clock.elapsed() < 350); // only CH and "+++" are late
}

// The air record: data sent in transparent mode and a "+++" that broke its
// guard time are there, a valid escape sequence and commands in command mode
// are not, the key never is; bytes at the wrong rate are counted apart.
void TestSimProcess::airRecord()
{
    SimProcess sim(args(1, {"--air", path("air.txt")}));
    SimPort port(sim.device(), 9600);
    QThread::msleep(2 * kGuardMs);
    port.send("ST01 9.5\r");
    QVERIFY(port.enterCommandMode(kGuardMs));
    QCOMPARE(port.command("ATCH11"), "OK\r");
    QCOMPARE(port.command("ATKY" + kKey), "OK\r");
    QCOMPARE(port.command("ATCN"), "OK\r");

    port.send("x+++"); // no silence before it
    QThread::msleep(2 * kGuardMs);
    port.send("+++");
    QThread::msleep(kGuardMs / 2);
    port.send("ATCN\r"); // within the guard time after it
    QThread::msleep(2 * kGuardMs);
    port.send("ATKY" + kKey + "\r");
    // Bytes still unread when the speed changes would count as the wrong rate.
    QThread::msleep(kGuardMs);

    QVERIFY(port.setSpeed(19200));
    QThread::msleep(2 * kGuardMs);
    port.send("+++");
    QThread::msleep(2 * kGuardMs);
    QVERIFY(port.setSpeed(9600));
    QCOMPARE(port.readFor(kGuardMs), ""); // no command mode at the wrong rate
    QCOMPARE(sim.stop(SIGTERM), 0);

    const AirRecord air = vandrel::tools::test::readAirRecord(path("air.txt"));
    QVERIFY(air.valid);
    QCOMPARE(air.data(),
             "ST01 9.5\rx+++"
             "+++ATCN\r"
             "ATKY<32 hex digits hidden>\r");
    QCOMPARE(air.garbled(), 3);
    QVERIFY(!fileText(path("air.txt")).toUpper().contains(kKey.left(8)));
    for (qsizetype i = 1; i < air.packets.size(); ++i)
        QVERIFY(air.packets[i - 1].ns <= air.packets[i].ns);
}

void TestSimProcess::identityAndShortCommandModeTimeOut()
{
    SimProcess sim(args(3, {"--ct", "5", "--firmware", "10ef"}));
    SimPort port(sim.device(), 9600);
    QVERIFY(port.enterCommandMode(kGuardMs));
    // The serial number that COM3 gives a modem without one.
    QCOMPARE(port.command("ATSH"), "13A200\r");
    QCOMPARE(port.command("ATSL"), "40030000\r");
    QCOMPARE(port.command("ATVR"), "10EF\r");
    QCOMPARE(port.command("ATCT"), "5\r");
    // Half a second without a command ends command mode: then a command is data.
    QThread::msleep(600);
    port.send("ATCH\r");
    QCOMPARE(port.readFor(300), "");
}

// ATWR answers once the values are stored; a command behind it waits.
void TestSimProcess::writeTakesItsStoringTime()
{
    SimProcess sim(args(1, {"--store-ms", "300"}));
    SimPort port(sim.device(), 9600);
    QVERIFY(port.enterCommandMode(kGuardMs));
    QCOMPARE(port.command("ATCH11"), "OK\r");
    QElapsedTimer clock;
    clock.start();
    port.send("ATWR\rATCH\r");
    QCOMPARE(port.readFor(150), "");
    QVERIFY(!fileText(path("state.ini")).contains("CH=11"));
    QCOMPARE(port.readLine(2000), "OK\r");
    QVERIFY2(clock.elapsed() >= 300, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(port.readLine(500), "11\r");
    QVERIFY(fileText(path("state.ini")).contains("CH=11\n"));
}

// ATFR: the modem restarts with its stored values, at the stored rate, in
// transparent mode; start values it never stored are gone.
void TestSimProcess::softwareReset()
{
    // Stored: the short guard time, and the factory values besides.
    QFile state(path("state.ini"));
    QVERIFY(state.open(QIODevice::WriteOnly));
    state.write("[Stored]\nGT=64\n");
    state.close();
    SimProcess sim(args(1, {"--baud-code", "4", "--channel", "11"}));
    SimPort port(sim.device(), 19200);
    QVERIFY(port.enterCommandMode(kGuardMs));
    QCOMPARE(port.command("ATPL1"), "OK\r");
    QCOMPARE(port.command("ATFR"), "OK\r");
    QThread::msleep(2 * kGuardMs);
    port.send("+++");
    QCOMPARE(port.readFor(kGuardMs * 4), "");

    QVERIFY(port.setSpeed(9600));
    QVERIFY(port.enterCommandMode(kGuardMs));
    QCOMPARE(port.command("ATBD"), "3\r");
    QCOMPARE(port.command("ATCH"), "C\r");
    QCOMPARE(port.command("ATPL"), "4\r");
}

// Other stations that send what the modem would answer.
void TestSimProcess::radioTexts()
{
    SimProcess sim(args(1, {"--radio-lines", "30", "--radio-text", "OK", "--radio-text", "ERROR"}));
    SimPort port(sim.device(), 9600);
    const QByteArray lines = port.readFor(400);
    QVERIFY2(lines.startsWith("OK\rERROR\rOK\rERROR\r"), lines.constData());
    QVERIFY(lines.endsWith('\r'));
    QCOMPARE(lines.count("OK\r") + lines.count("ERROR\r"), lines.count('\r'));
}

// SIGUSR1 pulls the plug: the port hangs up at once, the simulator ends.
void TestSimProcess::unplugBySignal()
{
    SimProcess sim(args(1));
    SimPort port(sim.device(), 9600);
    QVERIFY(port.enterCommandMode(kGuardMs));
    sim.unplug();
    QVERIFY(port.waitForHangUp(3000));
    QCOMPARE(sim.waitForUnplugged(3000), "0013A20040010000");
    QCOMPARE(sim.waitForExit(5000), 0);
    QVERIFY(!QFileInfo(path("ports/com1")).isSymLink());
}

// A fleet on COM2: each modem at its own rate with its own serial number,
// unplugged when the client is done with it, or pulled in the middle of a
// write; each keeps its own memory, and the records name it.
void TestSimProcess::fleetOneAfterAnother()
{
    QVERIFY(writeFleetFile(path("fleet.txt"),
                           {
                               "serial=13A20040000001 baud-code=4 channel=11",
                               "serial=13A20040000002 error-on=WR",
                               "serial=13A20040000003 unplug-after=WR # pulled as ATWR arrives",
                               "serial=13A20040000004 power=2 unplug-after=WR:200",
                           }));
    SimProcess sim({"--com", "2", "--ports-dir", path("ports"), "--state-dir", path("states"), "--fleet",
                    path("fleet.txt"), "--gap-ms", "3600000", "--unplug-idle-ms", "300", "--guard-ms",
                    QString::number(kGuardMs), "--record", path("record.txt"), "--air", path("air.txt")});
    QVERIFY(sim.ready());
    struct Step {
        int rate;
        QByteArray channel;
        QByteArray writeAnswer; // empty: none comes
        bool leaves;            // the client sends ATCN after the write
    };
    const QList<Step> steps{
        {19200, "12", "OK\r", true},
        {9600, "13", "ERROR\r", true},
        {9600, "14", "", false},
        {9600, "15", "OK\r", false},
    };
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QString serial = QStringLiteral("0013A2004000000%1").arg(i + 1);
        if (i > 0)
            QVERIFY(sim.waitForModem(5000));
        QCOMPARE(sim.serial(), serial);
        QCOMPARE(QFileInfo(path("ports/com2")).symLinkTarget(), sim.device());
        SimPort port(sim.device(), steps[i].rate);
        QVERIFY(port.enterCommandMode(kGuardMs));
        QCOMPARE(port.command("ATSL"), serial.right(8).toLatin1() + "\r");
        QCOMPARE(port.command("ATCH" + steps[i].channel), "OK\r");
        port.send("ATWR\r");
        QCOMPARE(port.readLine(300), steps[i].writeAnswer);
        if (steps[i].leaves)
            QCOMPARE(port.command("ATCN"), "OK\r");
        QVERIFY(port.waitForHangUp(3000));
        QCOMPARE(sim.waitForUnplugged(3000), serial);
        // No port in the gap, until SIGUSR1 plugs the next modem in.
        QVERIFY(!QFileInfo(path("ports/com2")).isSymLink());
        if (i + 1 < steps.size())
            sim.unplug();
    }
    QCOMPARE(sim.waitForExit(5000), 0);

    // What each memory holds: written, refused, pulled before and after the store.
    const QStringList channels{"12", "C", "C", "15"};
    for (qsizetype i = 0; i < channels.size(); ++i) {
        const QMap<QString, QString> stored = readStateFile(path("states/0013A2004000000%1.ini").arg(i + 1));
        QCOMPARE(stored.value("CH"), channels[i]);
        QCOMPARE(stored.value("BD"), i == 0 ? "4" : "3");
        QCOMPARE(stored.value("PL"), i == 3 ? "2" : "4");
    }
    const QList<RecordedCommand> record = readCommandRecord(path("record.txt"));
    QCOMPARE(record.size(), 5 + 5 + 4 + 4);
    QCOMPARE(record.first(), (RecordedCommand{"0013A20040000001", "+++"}));
    QCOMPARE(record.at(5), (RecordedCommand{"0013A20040000002", "+++"}));
    QCOMPARE(record.last(), (RecordedCommand{"0013A20040000004", "ATWR"}));
    const AirRecord air = vandrel::tools::test::readAirRecord(path("air.txt"));
    QVERIFY(air.valid);
    QVERIFY(air.packets.isEmpty());
}

// --same-port: the port stays, the modem behind it changes; SIGUSR1 unplugs
// it. What the client sends while no modem is there is lost; a modem that
// comes back remembers what it stored.
void TestSimProcess::fleetBehindTheSamePort()
{
    QVERIFY(writeFleetFile(path("fleet.txt"),
                           {"serial=13A2004000000A", "serial=13A2004000000B baud-code=4", "serial=13A2004000000A"}));
    SimProcess sim({"--com", "5", "--ports-dir", path("ports"), "--state-dir", path("states"), "--fleet",
                    path("fleet.txt"), "--same-port", "--gap-ms", "400", "--guard-ms", QString::number(kGuardMs),
                    "--air", path("air.txt"), "--timing", path("timing.txt")});
    QVERIFY(sim.ready());
    const QString device = sim.device();
    SimPort port(device, 9600);
    QVERIFY(port.enterCommandMode(kGuardMs));
    QCOMPARE(port.command("ATSL"), "4000000A\r");
    QCOMPARE(port.command("ATCH12"), "OK\r");
    QCOMPARE(port.command("ATWR"), "OK\r");
    QCOMPARE(port.command("ATCN"), "OK\r");
    sim.unplug();
    QCOMPARE(sim.waitForUnplugged(3000), "0013A2004000000A");
    QVERIFY(!port.waitForHangUp(100));
    port.send("lost in the gap\r");

    QVERIFY(sim.waitForModem(3000));
    QCOMPARE(sim.device(), device);
    QCOMPARE(sim.serial(), "0013A2004000000B");
    QVERIFY(port.setSpeed(19200));
    QVERIFY(port.enterCommandMode(kGuardMs));
    QCOMPARE(port.command("ATSL"), "4000000B\r");
    QCOMPARE(port.command("ATCN"), "OK\r");
    port.send("ST05 9.9\r");
    QThread::msleep(50);
    sim.unplug();
    QCOMPARE(sim.waitForUnplugged(3000), "0013A2004000000B");

    QVERIFY(sim.waitForModem(3000));
    QVERIFY(port.setSpeed(9600));
    QVERIFY(port.enterCommandMode(kGuardMs));
    QCOMPARE(port.command("ATCH"), "12\r");
    sim.unplug();
    QCOMPARE(sim.waitForUnplugged(3000), "0013A2004000000A");
    QCOMPARE(sim.waitForExit(5000), 0);
    QVERIFY(port.waitForHangUp(1000));
    // Only what modem B was given to send went on the air, in its name.
    const AirRecord air = vandrel::tools::test::readAirRecord(path("air.txt"));
    QVERIFY(air.valid);
    QCOMPARE(air.packets.size(), 1);
    QCOMPARE(air.packets[0].modem, "0013A2004000000B");
    QCOMPARE(air.packets[0].data, "ST05 9.9\r");
    const QList<QByteArray> timing = fileText(path("timing.txt")).split('\n');
    QVERIFY(timing[0].endsWith(" 0013A2004000000A command +++"));
    QVERIFY(timing[1].endsWith(" 0013A2004000000A reply OK"));
}

void TestSimProcess::badCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("COM0") << QStringList{"--com", "0"};
    QTest::newRow("COM51") << QStringList{"--com", "51"};
    QTest::newRow("com not a number") << QStringList{"--com=x"};
    QTest::newRow("value missing") << QStringList{"--com"};
    QTest::newRow("baud code 8") << QStringList{"--baud-code", "8"};
    QTest::newRow("channel B") << QStringList{"--channel", "B"};
    QTest::newRow("channel 18") << QStringList{"--channel", "18"};
    QTest::newRow("power 5") << QStringList{"--power", "5"};
    QTest::newRow("guard 1 ms") << QStringList{"--guard-ms", "1"};
    QTest::newRow("command of one letter") << QStringList{"--error-on", "C"};
    QTest::newRow("error and silent on one command") << QStringList{"--error-on", "CH", "--silent-on", "ch"};
    QTest::newRow("vanish after 0") << QStringList{"--vanish-after", "0"};
    QTest::newRow("unknown option") << QStringList{"--bogus"};
    QTest::newRow("unknown flood") << QStringList{"--air-flood", "words"};
    QTest::newRow("receive FIFO of 0") << QStringList{"--rx-fifo", "0"};
    QTest::newRow("negative flood start") << QStringList{"--air-flood", "lines", "--air-start-ms", "-1"};
    QTest::newRow("radio lines every 0 ms") << QStringList{"--radio-lines", "0"};
    QTest::newRow("late without a time") << QStringList{"--late-on", "CH"};
    QTest::newRow("late by 0 ms") << QStringList{"--late-on", "CH:0"};
    QTest::newRow("late on a one-letter command") << QStringList{"--late-on", "C:50"};
    QTest::newRow("late on ++") << QStringList{"--late-on", "++:50"};
    QTest::newRow("late twice on one command") << QStringList{"--late-on", "CH:50", "--late-on", "ch:60"};
    QTest::newRow("late and silent on one command") << QStringList{"--late-on", "PL:50", "--silent-on", "pl"};
    QTest::newRow("air record without a path") << QStringList{"--air", ""};
    QTest::newRow("CT of 1") << QStringList{"--ct", "1"};
    QTest::newRow("radio text without radio lines") << QStringList{"--radio-text", "OK"};
    QTest::newRow("no fleet file") << QStringList{"--fleet", "/nonexistent/fleet.txt"};
}

void TestSimProcess::badCommandLine()
{
    QFETCH(QStringList, arguments);
    SimProcess sim(arguments + QStringList{"--ports-dir", path("ports")});
    QVERIFY(!sim.ready());
    QCOMPARE(sim.waitForExit(5000), 2);
    QVERIFY(sim.process().readAllStandardError().startsWith("vandrel-sim: "));
    QVERIFY(!QFileInfo::exists(path("ports")));
}

QTEST_GUILESS_MAIN(TestSimProcess)
#include "test_sim_process.moc"
