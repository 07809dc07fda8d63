// vandrel-cli end to end, against the simulated modem: the program as a
// script runs it, with its exit codes, its output, what the modem stores and
// what goes on the air.

#include "i18n/builtin_table.h"
#include "support/data_folder.h"
#include "support/pseudo_terminal.h"
#include "../tools/sim_client.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <memory>

using vandrel::tools::test::AirRecord;
using vandrel::tools::test::readAirRecord;
using vandrel::tools::test::readCommandRecord;
using vandrel::tools::test::readStateFile;
using vandrel::tools::test::SimProcess;
using vandrel::tools::test::writeFleetFile;

namespace {

// In milliseconds: the longest wait for one run to end, and for a command to appear in the record.
constexpr int kRunMs = 90000;

// The code stays -1 when the program did not start, crashed or had to be killed, so none of these
// can pass for an exit code a test expects.
struct CliRun {
    int code = -1;
    QString out;
    QString err;
    // The one JSON object of a --json run.
    QJsonObject json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
};

} // namespace

// Each test that needs a modem starts a simulator, runs the program against it as a separate
// process and compares independent views: the exit code and output, the state file the simulator
// keeps, and its records of commands received and data sent on the air. What the program claims is
// thereby checked against what the modem really got.
class TestCli : public QObject {
    Q_OBJECT
    QTemporaryDir home;
    QString data;
    // Held here and not in the test function, so that cleanup can drop it even when a failed check
    // has made the test return early.
    std::unique_ptr<SimProcess> sim;

    // Program and simulator both get this environment, so they share the data folder under the
    // temporary home and leave the user's own alone. The language is fixed as well, because most
    // checks look for English messages.
    QProcessEnvironment environment(const QString& language = "en_GB.UTF-8") const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", home.path());
        env.insert("LC_ALL", language);
        return env;
    }
    // The QVERIFY here returns from this helper only; the calling test is marked as failed but
    // runs on.
    void startSim(QStringList args)
    {
        // These paths tie the simulator to the checks: stored() reads modem.ini, readCommandRecord
        // reads received.txt and nothingOnTheAir is given air.txt. A renamed file has to be
        // changed in both places.
        args += {"--com",         "1", "--state", data + "modem.ini", "--record", data + "received.txt", "--air",
                 data + "air.txt"};
        sim = std::make_unique<SimProcess>(args, environment());
        QVERIFY(sim->ready());
    }
    // Runs vandrel-cli to its end; `during` runs once it has started.
    static CliRun run(const QStringList& args, const QProcessEnvironment& env,
                      const std::function<void(QProcess&)>& during = {})
    {
        // Blocks until the program has ended, so a test may read the simulator's files as soon as
        // this returns. The time limit starts after `during` has returned; whatever that waits for
        // is not counted.
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(VANDREL_CLI_PATH, args);
        CliRun r;
        if (!p.waitForStarted())
            return r;
        if (during)
            during(p);
        if (!p.waitForFinished(kRunMs)) {
            // The second wait lets the killed process end before QProcess is destroyed. The code
            // is left at -1, and the note in err is what a failed check prints.
            p.kill();
            p.waitForFinished();
            r.err = "did not end";
            return r;
        }
        // exitCode() means nothing after a crash, so a crash is turned into -1.
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err += QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    CliRun run(const QStringList& args) const { return run(args, environment()); }
    // Read from the simulator's file, not from the program's output, so it shows what was stored
    // even when the program reports something else.
    QMap<QString, QString> stored() const { return readStateFile(data + "modem.ini"); }
    // The record must be valid before it is looked at; otherwise an unusable record, having no
    // data, would count as silence.
    void nothingOnTheAir(const QString& path)
    {
        const AirRecord air = readAirRecord(path);
        QVERIFY(air.valid);
        QVERIFY2(air.data().isEmpty(), air.data().constData());
    }
    // club.ini: 19200 baud, the Kelvara destination and guard time.
    void writeInstallation(const char* channel, int power)
    {
        // The fleet command names its log after this file: the tests that pass club.ini read
        // club.csv beside it.
        QFile installation(data + "club.ini");
        QVERIFY(installation.open(QIODevice::WriteOnly));
        installation.write(QStringLiteral("[Installation]\nBaud=19200\nChannel=%1\nPower=%2\nDestination=FFFF\n"
                                          "GuardTime=100\n")
                               .arg(channel)
                               .arg(power)
                               .toUtf8());
    }
    // Only channels D and E have an entry. writesVerifiesAndKeepsTheAirClean searches the trace
    // for digits from this file, so a change to the values here must be made there too, or that
    // check would pass without testing anything.
    void writeKey()
    {
        QFile key(data + "Vandrel.key");
        QVERIFY(key.open(QIODevice::WriteOnly));
        key.write("[NetworkKey]\r\nPrefix=0123456789ABCDEF0123456789AB\r\nD=4D4D\r\nE=4E4E\r\n");
    }

private slots:
    // Runs before every test and every data row. The fresh folder keeps stored settings and key
    // files from reaching the next test; the "no network key" row of failures depends on
    // Vandrel.key being absent.
    void init()
    {
        data = vandrel::test::freshDataFolder(home.path());
        sim.reset();
    }
    void cleanup() { sim.reset(); }

    // Found at whatever rate it runs at, read in one stay in command mode.
    void readsAtAnyRate_data()
    {
        QTest::addColumn<int>("code");
        // `code` is the value the simulated modem is started with and `baud` the rate the program
        // must report for it: 3 is 9600, 4 is 19200 and 7 is 115200.
        QTest::addColumn<int>("baud");
        QTest::newRow("9600, the factory's") << 3 << 9600;
        QTest::newRow("19200") << 4 << 19200;
        QTest::newRow("115200, another program's") << 7 << 115200;
    }
    void readsAtAnyRate()
    {
        QFETCH(int, code);
        QFETCH(int, baud);
        startSim({"--baud-code", QString::number(code), "--channel", "E", "--power", "3"});
        // The command line names the port but no rate, so the program has to find the rate by
        // itself.
        const CliRun r = run({"read", "COM1", "--json"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QJsonObject o = r.json();
        QCOMPARE(o["port"].toString(), QString("COM1"));
        QCOMPARE(o["baud"].toInt(), baud);
        QCOMPARE(o["channel"].toString(), QString("E"));
        QCOMPARE(o["power"].toInt(), 3);
        // The simulator was given no serial number or firmware version, so these two are its
        // defaults and change with it.
        QCOMPARE(o["serial"].toString(), QString("0013A20040010000"));
        QCOMPARE(o["firmware"].toString(), QString("10EC"));
        QCOMPARE(o["result"].toString(), QString("read"));
        nothingOnTheAir(data + "air.txt");
    }

    // As Save: only what differs, the key from the key file and never shown,
    // stored, read back and compared; and a second run right after the
    // first finds the modem without a "+++" of ours reaching the air.
    void writesVerifiesAndKeepsTheAirClean()
    {
        writeKey();
        // Code 3 is 9600, so the write below also changes the rate. The result "verified"
        // therefore needs the program to reach the modem again at 19200.
        startSim({"--baud-code", "3"});
        CliRun r = run({"write", "COM1", "--channel", "D", "--power", "2", "--baud", "19200", "--json", "--trace"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.json()["result"].toString(), QString("verified"));
        // "before" holds the values from ahead of the write, so it still says 9600 although BD is
        // 4 by now.
        QCOMPARE(r.json()["before"].toObject()["baud"].toInt(), 9600);
        const QMap<QString, QString> s = stored();
        QCOMPARE(s["BD"], QString("4"));
        QCOMPARE(s["CH"], QString("D"));
        QCOMPARE(s["PL"], QString("2"));
        QCOMPARE(s["EE"], QString("1"));
        // --trace puts the commands on the error output. The write commands must show up there,
        // which proves that the trace was on when the next check finds no key digits in it.
        QVERIFY2(r.err.contains("ATPL2") && r.err.contains("ATWR"), qPrintable(r.err));
        QVERIFY2(!r.err.contains("4D4D") && !r.err.contains("0123456789ABCDEF"), qPrintable(r.err));
        // Nothing more than asked: the power level the modem holds stays unwritten.
        r = run({"write", "COM1", "--power", "2"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains("already holds these values"), qPrintable(r.out));
        // The later runs must find the modem at its new rate, and the second write must have left
        // the channel of the first in place.
        r = run({"read", "COM1", "--json"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.json()["baud"].toInt(), 19200);
        QCOMPARE(r.json()["channel"].toString(), QString("D"));
        const auto commands = readCommandRecord(data + "received.txt");
        // The record covers all three runs. One ATWR in total means that the second write, having
        // nothing to change, did not store again.
        QCOMPARE(std::count_if(commands.begin(), commands.end(), [](const auto& c) { return c.text == "ATWR"; }), 1);
        nothingOnTheAir(data + "air.txt");
    }

    void presets()
    {
        // Both presets go to the same modem, one after the other, so "factory" has to undo what
        // "kelvara" stored: DL goes from FFFF back to 0 and GT from 100 to 3E8. The values are
        // hexadecimal; 3E8 is 1000.
        startSim({"--baud-code", "3", "--power", "1"});
        CliRun r = run({"preset", "COM1", "kelvara", "--json"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.json()["result"].toString(), QString("verified"));
        QCOMPARE(r.json()["destination"].toString(), QString("FFFF"));
        QCOMPARE(stored()["DL"], QString("FFFF"));
        QCOMPARE(stored()["GT"], QString("100"));
        r = run({"preset", "COM1", "factory"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(stored()["BD"], QString("3"));
        QCOMPARE(stored()["DL"], QString("0"));
        QCOMPARE(stored()["GT"], QString("3E8"));
        nothingOnTheAir(data + "air.txt");
    }

    // What went wrong, the exit code a script acts on, and the truth about
    // what the modem holds afterwards.
    void failures_data()
    {
        // Each row holds the simulator options that cause the failure, the change asked for, and
        // the expected exit code, result, message and stored power. The modem starts at power 4
        // and most rows ask for 1, so a stored 4 means the change was not kept and a stored 1 that
        // it was.
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("cliArgs");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("storedPower");
        // Code 1 is for a write that failed with the port still there; a lost port gives 4, as
        // does one that cannot be opened in portsAndNoModem.
        QTest::newRow("refused") << QStringList{"--error-on", "PL"} << QStringList{"--power", "1"} << 1 << "refused"
                                 << "The modem refused the command ATPL1."
                                 << "4";
        // Here nothing was stored, yet the message leaves it open: from the program's side,
        // silence after ATWR looks the same whether the modem stored or not.
        QTest::newRow("no answer to ATWR")
            << QStringList{"--silent-on", "WR"} << QStringList{"--power", "1"} << 1 << "no answer"
            << "it may have stored the changes, or not"
            << "4";
        // Every answer after the lost one waits behind it: the modem cannot be
        // reset and read, so what it holds is not known, and no values are
        // printed as if they were.
        QTest::newRow("stored, answer lost")
            << QStringList{"--late-on", "WR:3600000"} << QStringList{"--power", "1"} << 1 << "unknown"
            << "what it holds now is not known"
            << "1";
        QTest::newRow("pulled mid-write")
            << QStringList{"--unplug-after", "WR"} << QStringList{"--power", "1"} << 4 << "port lost"
            << "The connection to COM1 was lost."
            << "4";
        // The simulator gets no failure option. The write fails because channel D needs a key and
        // the data folder has no key file, so the power stays at 4.
        QTest::newRow("no key for the channel")
            << QStringList{} << QStringList{"--channel", "D"} << 1 << "no network key"
            << "Vandrel.key does not exist"
            << "4";
    }
    void failures()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, cliArgs);
        QFETCH(int, code);
        QFETCH(QString, result);
        QFETCH(QString, message);
        QFETCH(QString, storedPower);
        startSim(simArgs << "--baud-code"
                         << "4"
                         << "--guard-ms"
                         << "300");
        const CliRun r = run(QStringList{"write", "COM1", "--json"} + cliArgs);
        QCOMPARE(r.code, code);
        QCOMPARE(r.json()["result"].toString(), result);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // A state file without a PL entry counts as 4, the power the modem started with.
        QCOMPARE(stored().value("PL", "4"), storedPower);
        // After a doubt, what is printed is what the modem holds now.
        if (result == "no answer")
            QCOMPARE(QString::number(r.json()["power"].toInt()), storedPower);
        // The check is for a missing field, not for a value: toInt() would turn a missing power
        // into 0, and 0 is a power a modem can have, as one in fleet() does.
        if (result == "unknown" || result == "port lost")
            QVERIFY2(!r.json().contains("power"), qPrintable(r.out));
        nothingOnTheAir(data + "air.txt");
    }

    // Other stations on the air, one of them sending "OK" lines: neither is
    // taken for the modem's answer, and nothing of ours is sent.
    void radioTraffic()
    {
        // "OK" is the dangerous text, since it reads just like the modem's own reply to a command.
        // The second text stands for ordinary station traffic.
        startSim({"--baud-code", "4", "--power", "2", "--radio-lines", "300", "--radio-text", "OK", "--radio-text",
                  "ST07 L3 9.4"});
        const CliRun r = run({"read", "COM1", "--json"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The power given to the simulator has to come back, which it would not if a radio line
        // were taken for the answer.
        QCOMPARE(r.json()["power"].toInt(), 2);
        nothingOnTheAir(data + "air.txt");
    }

    void portsAndNoModem()
    {
        startSim({});
        CliRun r = run({"ports"});
        QCOMPARE(r.code, 0);
        // The listing pairs the COM name with the device behind it, here the simulator's.
        QVERIFY2(r.out.contains("COM1 " + sim->device()), qPrintable(r.out));
        // A device that answers nothing.
        vandrel::test::Pty silent;
        r = run({"read", silent.slave});
        // The port opens but nobody replies, which is 3. The two runs below fail at opening and
        // give 4, so a script can tell a missing modem from a missing port.
        QCOMPARE(r.code, 3);
        QVERIFY2(r.err.contains("Not a valid port"), qPrintable(r.err));
        // The simulator was started for COM1 only, so COM9 leads nowhere.
        r = run({"read", "COM9"});
        QCOMPARE(r.code, 4);
        QVERIFY2(r.err.contains("Failed to open COM9"), qPrintable(r.err));
        r = run({"read", "/nowhere/tty"});
        QCOMPARE(r.code, 4);
        QVERIFY2(r.err.contains("Failed to open /nowhere/tty"), qPrintable(r.err));
    }

    void badCommandLine()
    {
        // No simulator is running. The command line is turned down before a port is opened,
        // otherwise the code would be 4 and not 2.
        CliRun r = run({"write", "COM1"});
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains("write needs at least one of") && r.err.contains("--help"), qPrintable(r.err));
        r = run({"--help"});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.contains("Exit codes:"));
    }

    // Ctrl-C during a write: the write ends first (stored, command mode
    // left), then the port is released.
    void interruptedWrite()
    {
        // Storing is slowed to 1500 ms so that the signal arrives while the modem is still busy
        // with ATWR.
        startSim({"--baud-code", "4", "--guard-ms", "300", "--store-ms", "1500"});
        const CliRun r = run({"write", "COM1", "--power", "1", "--trace"}, environment(), [this](QProcess& p) {
            QVERIFY(QTest::qWaitFor(
                [&] {
                    // ATWR has to be the last command recorded. A signal before it would interrupt
                    // the run ahead of the store, and a later command would mean that the store
                    // was already over.
                    const auto commands = readCommandRecord(data + "received.txt");
                    return !commands.isEmpty() && commands.last().text == "ATWR";
                },
                kRunMs));
            ::kill(pid_t(p.processId()), SIGINT);
        });
        // 128 plus 2, the number of SIGINT: the shell's usual code for a program ended by Ctrl-C.
        QCOMPARE(r.code, 130);
        QVERIFY2(r.err.contains("Stopped. The port is free again."), qPrintable(r.err));
        QCOMPARE(stored()["PL"], QString("1"));
        // ATCN came after ATWR, so the program went on with the write after the signal instead of
        // stopping where it was.
        QCOMPARE(readCommandRecord(data + "received.txt").last().text, QByteArray("ATCN"));
        // Released: another run opens it at once.
        QCOMPARE(run({"read", "COM1"}).code, 0);
        nothingOnTheAir(data + "air.txt");
    }

    // Modems swapped behind a port that stays (a cable with its own adapter):
    // the next one is found by looking at the port again.
    void fleetBehindOnePort()
    {
        writeInstallation("C", 2);
        // The two modems run at different rates, 19200 and 9600, so the settings that reached the
        // first do not reach the second.
        QVERIFY(writeFleetFile(
            data + "fleet.txt",
            {"serial=0013A20040000011 baud-code=4 guard-ms=256", "serial=0013A20040000012 baud-code=3"}));
        // startSim is not used because it sets up one modem with one state file; a fleet keeps a
        // file for each serial number under states.
        sim = std::make_unique<SimProcess>(QStringList{"--fleet", data + "fleet.txt", "--com", "1", "--same-port",
                                                       "--state-dir", data + "states", "--air", data + "air.txt"},
                                           environment());
        QVERIFY(sim->ready());
        // --count ends the run after two modems, so no signal is needed, unlike in the other fleet
        // tests.
        const CliRun r = run({"fleet", "COM1", "--installation", data + "club.ini", "--count", "2"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        for (const char* serial : {"0013A20040000011", "0013A20040000012"}) {
            QVERIFY2(r.out.contains(QString(serial) + "  10EC") && r.out.contains("set up"), qPrintable(r.out));
            QCOMPARE(readStateFile(data + "states/" + QString(serial) + ".ini")["PL"], QString("2"));
        }
        nothingOnTheAir(data + "air.txt");
    }

    // Ctrl-C while a fleet's modem is being written: the write ends, and the
    // modem is logged as it ended before the port is released.
    void fleetStoppedMidWriteLogsTheModem()
    {
        writeInstallation("C", 1);
        // The slow store gives the signal time to arrive during the write, as in interruptedWrite.
        QVERIFY(writeFleetFile(data + "fleet.txt", {"serial=0013A20040000009 baud-code=4 store-ms=1500"}));
        sim = std::make_unique<SimProcess>(QStringList{"--fleet", data + "fleet.txt", "--com", "1", "--state-dir",
                                                       data + "states", "--record", data + "received.txt"},
                                           environment());
        QVERIFY(sim->ready());
        const CliRun r = run({"fleet", "COM1", "--installation", data + "club.ini"}, environment(),
                             [this](QProcess& p) {
                                 QVERIFY(QTest::qWaitFor(
                                     [&] {
                                         const auto commands = readCommandRecord(data + "received.txt");
                                         return !commands.isEmpty() && commands.last().text == "ATWR";
                                     },
                                     kRunMs));
                                 ::kill(pid_t(p.processId()), SIGINT);
                             });
        // Not the 130 of an interrupted single write: a fleet without --count is ended by the
        // signal, so the code tells how the modems fared. In fleet(), where some fail, the same
        // ending gives 1.
        QCOMPARE(r.code, 0);
        QFile log(data + "club.csv");
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(log.readAll()).split("\r\n", Qt::SkipEmptyParts);
        // The heading and one modem. SkipEmptyParts drops the empty piece after the final line
        // break.
        QCOMPARE(lines.size(), 2);
        // The commas on both sides make the match cover a whole field and not part of a longer
        // one.
        QVERIFY2(lines[1].contains(",0013A20040000009,") && lines[1].contains(",set up,"), qPrintable(lines[1]));
        QCOMPARE(readStateFile(data + "states/0013A20040000009.ini")["PL"], QString("1"));
        QCOMPARE(readCommandRecord(data + "received.txt").last().text, QByteArray("ATCN"));
    }

    // Messages in the user's language, from the translation table.
    void speaksTheUsersLanguage()
    {
        // The modem already has the power that the run asks for, so nothing is written and the
        // message about that is the one to compare.
        startSim({"--baud-code", "4", "--power", "2"});
        const CliRun r = run({"write", "COM1", "--power", "2"}, environment("es_ES.UTF-8"));
        QCOMPARE(r.code, 0);
        const auto row = vandrel::i18n::builtinRow(vandrel::i18n::Section::Strings, u"IDS_308");
        QVERIFY(row);
        // The expected text comes from the table itself, so a reworded translation needs no change
        // here. The cell holds a placeholder that the port name fills.
        const QString spanish = row->cell(5).arg("COM1");
        QVERIFY2(r.out.contains(spanish), qPrintable(r.out));
    }

    // A whole installation, modem after modem as they are plugged in: each
    // found at its rate, written where it differs, verified and logged; the
    // failures logged with what they may hold, and the fleet goes on.
    void fleet()
    {
        writeKey();
        writeInstallation("D", 4);
        // All but the last digit; the lists below add that digit for each modem.
        const QString serial = "0013A2004000000";
        // In the order they are plugged in, matching `expected` entry for entry. Modems 3, 4 and 5
        // fail at WR in three different ways, and the others start from various rates, channels
        // and powers. Number 2 comes back later to check that it is recognised and not set up
        // again.
        const QStringList modems = {
            "serial=" + serial + "1 baud-code=3",
            "serial=" + serial + "2 baud-code=4 channel=E power=2 guard-ms=256",
            "serial=" + serial + "3 baud-code=4 guard-ms=256 error-on=WR",
            "serial=" + serial + "4 baud-code=3 silent-on=WR ct=14",
            "serial=" + serial + "5 baud-code=4 guard-ms=256 unplug-after=WR",
            "serial=" + serial + "6 baud-code=7 channel=10",
            "serial=" + serial + "2 unplug-after=CN:300",
            "serial=" + serial + "7 baud-code=4 power=0 guard-ms=256",
        };
        QVERIFY(writeFleetFile(data + "fleet.txt", modems));
        sim = std::make_unique<SimProcess>(QStringList{"--fleet", data + "fleet.txt", "--com", "1", "--state-dir",
                                                       data + "states", "--air", data + "air.txt"},
                                           environment());
        QVERIFY(sim->ready());
        // The signal may be sent only after the simulator has gone through all its modems; sent
        // earlier, it would leave the later ones out of the log. That wait may take 270 seconds,
        // three times kRunMs, and the program's own limit starts after it.
        const CliRun r = run({"fleet", "COM1", "--installation", data + "club.ini", "--json"}, environment(),
                             [this](QProcess& p) {
                                 // The last modem unplugged ends the simulator.
                                 QCOMPARE(sim->waitForExit(kRunMs * 3), 0);
                                 ::kill(pid_t(p.processId()), SIGINT);
                             });
        // One failed modem is enough for 1, even though the run went on and set up others after
        // it.
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("unplug it and plug in the next one"), qPrintable(r.err));

        QFile log(data + "club.csv");
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(log.readAll()).split("\r\n", Qt::SkipEmptyParts);
        // The heading and one line for each of the eight modems plugged in, the repeated one
        // included.
        QCOMPARE(lines.size(), 9);
        QCOMPARE(lines[0], QString("time,port,serial,firmware,before,after,result,detail"));
        const QList<QPair<QString, QString>> expected = {
            {"1", "set up"},
            {"2", "set up"},
            {"3", "refused ATWR"},
            {"4", "no answer to ATWR"},
            {"5", "port lost"},
            {"6", "set up"},
            {"2", "already set up in this sitting"},
            {"7", "set up"},
        };
        for (int i = 0; i < expected.size(); ++i) {
            // Index i + 1 skips the heading. Fields 1, 2 and 6 are port, serial and result; a
            // comma inside the last column, detail, only adds fields behind those checked.
            const QStringList fields = lines[i + 1].split(',');
            QVERIFY2(fields.size() >= 7, qPrintable(lines[i + 1]));
            QCOMPARE(fields[1], QString("COM1"));
            QCOMPARE(fields[2], serial + expected[i].first);
            QCOMPARE(fields[6], expected[i].second);
        }
        // The modems logged as "set up" must now agree with club.ini wherever they started: number
        // 2 was on channel E and number 7 at power 0. BD is 4 because the file asks for 19200.
        for (const char* n : {"1", "2", "6", "7"}) {
            const QMap<QString, QString> s = readStateFile(data + "states/" + serial + QString(n) + ".ini");
            QCOMPARE(s["BD"], QString("4"));
            QCOMPARE(s["CH"], QString("D"));
            QCOMPARE(s["PL"], QString("4"));
            QCOMPARE(s["EE"], QString("1"));
            QCOMPARE(s["DL"], QString("FFFF"));
            QCOMPARE(s["GT"], QString("100"));
        }
        // The one that refused to store keeps what it had.
        QCOMPARE(readStateFile(data + "states/" + serial + "3.ini").value("CH", "C"), QString("C"));
        nothingOnTheAir(data + "air.txt");
    }
};

// Runs the tests with a QCoreApplication but no display; qWaitFor needs one to process events
// while it waits.
QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
