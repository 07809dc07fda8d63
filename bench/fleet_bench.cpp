// vandrel-cli against the floor that the modem sets, with the simulated modem
// on a pseudo-terminal.
//
// Fleet: from the moment a modem's port appears (the port map's link created,
// its change time) to its logged, verified line (the log file's change time),
// both on the system's real-time clock. The modem leaves the factory (guard
// time 1000 ms) at 19200 baud, so it is found at the first rate tried. Its
// floor: the guard time of silence before "+++" (counted from its power-up,
// which the port's appearance follows) and after it, the bytes of every
// command and answer on the wire at 19200 baud (from the simulator's timing
// record), and the modem's 40 ms of storing.
//
// Read: from the start of `vandrel-cli read` to its end. Nothing tells a new
// process when another program last wrote to the port, so the silence before
// its first "+++" is the longest guard time a modem can have (3300 ms);
// that, the modem's guard time after "+++" and the wire are its floor. The
// ratio to the floor of a modem whose silence were known is shown as well.
//
// Usage: vandrel-bench-fleet [runs]   (default 9; the worst run is judged)

#include "data_folder.h"
#include "figures.h"
#include "tools/sim_client.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace vandrel::bench;
using vandrel::tools::test::SimProcess;

constexpr int kGuardMs = 1000;        // the factory's
constexpr int kLongestGuardMs = 3300; // 0xCE4
constexpr int kStoreMs = 40;          // the simulator's storing time
constexpr double kByteMs = 10.0 * 1000.0 / 19200.0;

[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "vandrel-bench-fleet: %s\n", qPrintable(what));
    std::exit(1);
}

double realtimeMs(const struct timespec& t)
{
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// The bytes of every command and answer in a timing record ("+++" has no CR).
int wireBytes(const QString& timingPath)
{
    QFile file(timingPath);
    if (!file.open(QIODevice::ReadOnly))
        fail("no timing record " + timingPath);
    int bytes = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        QList<QByteArray> words = line.split(' ');
        // "<ns> [serial] reply|command <text>"
        const qsizetype kind = words.indexOf("reply") >= 0 ? words.indexOf("reply") : words.indexOf("command");
        if (kind < 0)
            continue;
        const QByteArray text = words.mid(kind + 1).join(' ');
        bytes += int(text.size()) + (text == "+++" ? 0 : 1);
    }
    return bytes;
}

struct Sitting {
    double ms = 0;
    double floorMs = 0;
};

QProcessEnvironment environmentFor(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), home);
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return env;
}

Sitting fleetSitting()
{
    QTemporaryDir home;
    const QString data = home.path() + QStringLiteral("/Hollin/Tarnfield/");
    prepareDataFolder(data);
    QFile installation(data + QStringLiteral("club.ini"));
    if (!installation.open(QIODevice::WriteOnly))
        fail("cannot write the installation");
    installation.write("[Installation]\nBaud=19200\nChannel=D\nPower=4\nDestination=FFFF\nGuardTime=100\n");
    installation.close();
    if (!vandrel::tools::test::writeFleetFile(data + QStringLiteral("fleet.txt"),
                                              {QStringLiteral("serial=0013A20040000001 baud-code=4")}))
        fail("cannot write the fleet file");
    const QProcessEnvironment env = environmentFor(home.path());

    QProcess cli;
    cli.setProcessEnvironment(env);
    cli.start(QStringLiteral(VANDREL_CLI_PATH),
              {QStringLiteral("fleet"), QStringLiteral("COM1"), QStringLiteral("--installation"),
               data + QStringLiteral("club.ini"), QStringLiteral("--count"), QStringLiteral("1")});
    if (!cli.waitForStarted())
        fail("vandrel-cli did not start");
    // Waiting for a modem, as a technician's sitting is before the first one.
    QThread::msleep(700);
    SimProcess sim({QStringLiteral("--fleet"), data + QStringLiteral("fleet.txt"), QStringLiteral("--com"),
                    QStringLiteral("1"), QStringLiteral("--state-dir"), data + QStringLiteral("states"),
                    QStringLiteral("--timing"), data + QStringLiteral("timing.txt")},
                   env);
    if (!sim.ready())
        fail("vandrel-sim did not start");
    struct stat link {};
    if (::lstat(QFile::encodeName(data + QStringLiteral("ports/com1")).constData(), &link) != 0)
        fail("no port link");
    if (!cli.waitForFinished(60000) || cli.exitCode() != 0)
        fail("the fleet did not set the modem up: " + QString::fromLocal8Bit(cli.readAllStandardError()));
    struct stat log {};
    if (::stat(QFile::encodeName(data + QStringLiteral("club.csv")).constData(), &log) != 0)
        fail("no log");
    sim.stop(SIGTERM);
    Sitting s;
    s.ms = realtimeMs(log.st_mtim) - realtimeMs(link.st_ctim);
    s.floorMs = 2 * kGuardMs + wireBytes(data + QStringLiteral("timing.txt")) * kByteMs + kStoreMs;
    return s;
}

struct Read {
    double ms = 0;
    double floorMs = 0;      // with the longest guard time before "+++"
    double knownFloorMs = 0; // were the silence before it known
};

Read readRun()
{
    QTemporaryDir home;
    const QString data = home.path() + QStringLiteral("/Hollin/Tarnfield/");
    prepareDataFolder(data);
    const QProcessEnvironment env = environmentFor(home.path());
    SimProcess sim({QStringLiteral("--com"), QStringLiteral("1"), QStringLiteral("--baud-code"), QStringLiteral("4"),
                    QStringLiteral("--state"), data + QStringLiteral("modem.ini"), QStringLiteral("--timing"),
                    data + QStringLiteral("timing.txt")},
                   env);
    if (!sim.ready())
        fail("vandrel-sim did not start");
    QThread::msleep(kGuardMs + 200);
    QProcess cli;
    cli.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    cli.start(QStringLiteral(VANDREL_CLI_PATH), {QStringLiteral("read"), QStringLiteral("COM1")});
    if (!cli.waitForFinished(60000) || cli.exitCode() != 0)
        fail("the read failed: " + QString::fromLocal8Bit(cli.readAllStandardError()));
    Read r;
    r.ms = double(clock.nsecsElapsed()) / 1e6;
    const double wire = wireBytes(data + QStringLiteral("timing.txt")) * kByteMs;
    r.floorMs = kLongestGuardMs + kGuardMs + wire;
    r.knownFloorMs = 2 * kGuardMs + wire;
    sim.stop(SIGTERM);
    return r;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    std::vector<double> fleetRatios, readRatios, readKnownRatios, fleetMs, fleetFloors, readMs;
    for (int i = 0; i < runs; ++i) {
        const Sitting s = fleetSitting();
        fleetRatios.push_back(s.ms / s.floorMs);
        fleetMs.push_back(s.ms);
        fleetFloors.push_back(s.floorMs);
        const Read r = readRun();
        readRatios.push_back(r.ms / r.floorMs);
        readKnownRatios.push_back(r.ms / r.knownFloorMs);
        readMs.push_back(r.ms);
        std::printf("run %d: fleet %.0f ms (floor %.0f ms, %.3f); read %.0f ms (floor %.0f ms, %.3f)\n", i + 1, s.ms,
                    s.floorMs, s.ms / s.floorMs, r.ms, r.floorMs, r.ms / r.floorMs);
        std::fflush(stdout);
    }
    const double fleetWorst = *std::max_element(fleetRatios.begin(), fleetRatios.end());
    const double readWorst = *std::max_element(readRatios.begin(), readRatios.end());
    printInfo("fleet.floor_ms", median(fleetFloors), "ms");
    printInfo("fleet.time_ms.median", median(fleetMs), "ms");
    printInfo("fleet.ratio.median", median(fleetRatios), "");
    printFigure("fleet.ratio.worst", fleetWorst, "", "<= 1.25", fleetWorst <= 1.25);
    printInfo("read.time_ms.median", median(readMs), "ms");
    printInfo("read.ratio_to_known_silence.median", median(readKnownRatios), "");
    printFigure("read.ratio.worst", readWorst, "", "<= 1.25", readWorst <= 1.25);
    return fleetWorst <= 1.25 && readWorst <= 1.25 ? 0 : 3;
}
