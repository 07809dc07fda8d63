// A soak under faults: cycles of handshake, read and write against vandrel-sim
// with faults drawn at random from a seed, so every run of one seed is the
// same: an "ERROR" answer, silence, noise, answers split into bytes, a port
// that vanishes mid-dialogue, a baud rate changed behind the program's back.
//
// The program's own logic runs: the window's LinkPresenter over the modem
// engine and the program's serial port on the pseudo-terminal, paced by the
// program's OneShotTimer, but with waits of 400 ms instead of 1200 ms so that
// a cycle takes seconds; the simulator's guard time is 40 ms accordingly (and
// at most 256 ms after the Kelvara preset, still below the wait).
//
// Each cycle:
//  1. the port is parked on COM2 (which stands for no device), the previous
//     simulator stops, the stored values S0 are read from its state file;
//  2. a simulator with this cycle's faults starts; a click on COM1 starts the
//     handshake and read;
//  3. when the read showed the values, a write: Save with some of power,
//     channel and baud changed, or the Kelvara preset; after a refusal the
//     user may change the choice and save again;
//  4. after each write, the stored values must equal the old ones (S0) or
//     the configuration the window showed when Save was chosen (what it
//     knew of the modem, and the groups' picks); when the program ended the
//     write as saved, the latter: no value is stored that the window did not
//     show;
//  5. the check: park, a simulator without faults, a fresh click on COM1
//     must reach a read that shows the stored values (a second click is
//     allowed when the first found the modem at another rate: after a
//     modem found at 9600 the handshake tries only 9600).
// Measured besides: CPU time per cycle (a program that spins would burn the
// whole cycle), resident memory over the run.
//
//   vandrel-bench-soak [cycles] [seed]

#include "data_folder.h"
#include "event_wait.h"
#include "figures.h"
#include "idle_exit.h"
#include "process_stats.h"

#include "i18n/translation_store.h"
#include "link/data_packet.h"
#include "link/modem_engine.h"
#include "link/platform_serial_port.h"
#include "link/port_map.h"
#include "tools/sim_client.h"
#include "ui/link_presenter.h"
#include "link/one_shot_timer.h"

#include "modem_parameters.h"
#include "state_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace vandrel;
using namespace vandrel::bench;
using tools::sim::LoadedState;
using tools::sim::loadState;
using tools::sim::ModemParameters;
using tools::sim::storeState;
using tools::test::SimProcess;

constexpr int kTickMs = 400;
constexpr int kGuardMs = 40;
// A handshake and read: two ticks, the guard time, the answers; with room.
// The link's waits, scaled like the ticks: our silence before "+++" covers
// the modem's guard time (40 ms, 256 ms after the Kelvara preset); answers
// come within milliseconds, but the soak also runs under a sanitizer.
constexpr int kSilenceMs = 256 + 100;
constexpr int kAnswerMs = 800;
// The modem's command-mode time-out, the module's own.
constexpr int kModeMs = 10000;
constexpr int kReadWithinMs = 3 * kTickMs + 2 * kSilenceMs + 3 * kAnswerMs;
// A write that fails waits for its time-out and leaves command mode.
constexpr int kWriteWithinMs = kSilenceMs + 256 + 12 * kAnswerMs;
// The longest a sequence may keep the link busy: the wait for a modem that
// may still be in command mode, the silence before "+++", its answer, a dozen
// answers, the time-out of one and the leave after it, and a handshake.
constexpr int kBusyWithinMs = kModeMs + kSilenceMs + 256 + 14 * kAnswerMs + 3 * kTickMs;

// The values the program writes, as the state file keeps them.
struct Stored {
    unsigned bd = 3, ch = 0x0C, pl = 4, ee = 0, dl = 0;
    bool operator==(const Stored&) const = default;
    QString text() const
    {
        return QStringLiteral("BD=%1 CH=%2 PL=%3 EE=%4 DL=%5")
            .arg(bd)
            .arg(ch, 0, 16)
            .arg(pl)
            .arg(ee)
            .arg(dl, 0, 16)
            .toUpper();
    }
};

// The simulator's non-volatile memory, read and written by its own code; a
// file it cannot read ends the soak, since nothing could be checked.
ModemParameters loadParameters(const QString& path)
{
    const LoadedState loaded = loadState(path.toStdString());
    if (!loaded.error.empty()) {
        std::fprintf(stderr, "soak: %s\n", loaded.error.c_str());
        std::exit(1);
    }
    return loaded.parameters;
}

void storeParameters(const QString& path, const ModemParameters& parameters)
{
    if (const std::string error = storeState(path.toStdString(), parameters); !error.empty()) {
        std::fprintf(stderr, "soak: %s\n", error.c_str());
        std::exit(1);
    }
}

// The state file's values; the modem's factory values when there is none.
Stored readStored(const QString& path)
{
    const ModemParameters p = loadParameters(path);
    return Stored{p.bd, p.ch, p.pl, p.ee, p.dl};
}

// Someone set the modem to another baud rate with another tool.
void changeStoredBaud(const QString& path)
{
    ModemParameters p = loadParameters(path);
    p.bd = p.bd == 4 ? 3 : 4;
    storeParameters(path, p);
}

// What the window shows the user, recorded.
struct SoakView {
    QStringList errors, infos;
    long long traceLines = 0;
    bool read = false, save = false, defaults = false;
    i18n::TranslationStore texts;
    ui::MessageBoxes boxes{
        [this](const QString& message) { errors.append(message); },
        [this](const QString& message, QPoint) { infos.append(message); },
        [](const QString&) {},
        [](const QString&) { return false; },
    };
};

const char* const kCommands[] = {"PL", "CH", "KY", "EE", "BD", "WR", "CN", "+++"};
// Late answers: some within the program's time-out, some beyond it.
const int kLateMs[] = {100, 300, 600, 1200, 2500};

class Soak {
public:
    explicit Soak(std::uint64_t seed) : random_(seed)
    {
        data_ = dir_.path() + QStringLiteral("/data/");
        prepareDataFolder(data_);
        // COM2 stands for no device: a click on it closes COM1 and fails to
        // open, which parks the link so that the next click on COM1 is fresh.
        QFile::link(dir_.path() + QStringLiteral("/no-such-device"), data_ + QStringLiteral("ports/com2"));
        // The modem's own command-mode time-out (10 s), which the link
        // relies on: a command after a time-out of ours must still find the
        // modem in command mode.
        storeParameters(statePath(), ModemParameters{});
        engine_.setDataFolder(data_);
        // The window's wiring. In the program an error in an event goes to
        // the error report; here it is a finding.
        const auto guarded = [this](const char* event, const std::function<void()>& body) {
            try {
                body();
            } catch (const std::exception& e) {
                violations.append(QStringLiteral("error report from %1: %2")
                                      .arg(QString::fromLatin1(event), QString::fromLocal8Bit(e.what())));
            }
        };
        packet_.OnStringPacket = [this, guarded](const QByteArray& line, bool cut) {
            guarded("ApdDataPacket1", [&] { engine_.onLine(line, cut); });
        };
        port_.onError = [this, guarded](const QString& reason) {
            guarded("ComPort", [&] { presenter_.portFailed(reason); });
        };
        timer_.OnTimer = [this, guarded] { guarded("TestingTimer", [&] { engine_.onTick(); }); };
        comPorts_.OnClick = [this, guarded] { guarded("COMPorts", [&] { presenter_.portChosen(); }); };
        baudRates_.OnClick = [this] { presenter_.groupChosen(); };
        powerLevels_.OnClick = [this] { presenter_.groupChosen(); };
        channels_.OnClick = [this] { presenter_.groupChosen(); };
        comPorts_.setItems({QStringLiteral("1"), QStringLiteral("2")});
    }

    int cycle(int number);
    bool finish();

    // Findings.
    QStringList violations;
    int usabilityFailures = 0, secondClicks = 0;
    int reads = 0, writes = 0, savedWrites = 0, refusedWrites = 0, stalledWrites = 0, stalledReads = 0;
    int vanished = 0, notFound = 0, timedOut = 0;
    int busyPastTimeOut = 0, mixtures = 0;
    qint64 airBytes = 0, garbledBytes = 0;
    std::vector<double> cpuPerCycleMs, rssMiB;

private:
    QString statePath() const { return dir_.path() + QStringLiteral("/state.ini"); }
    QString airPath() const { return dir_.path() + QStringLiteral("/air.txt"); }
    // What the modems transmitted so far: the program's bytes at the modem's
    // rate, and apart from them the bytes of probes at the wrong rate.
    void countAir()
    {
        const tools::test::AirRecord air = tools::test::readAirRecord(airPath());
        if (!air.valid && QFile::exists(airPath()))
            violations.append(QStringLiteral("the air record cannot be read"));
        airBytes += air.data().size();
        if (!air.data().isEmpty())
            violations.append(QStringLiteral("on the air (%1): %2").arg(faults_, QString::fromLatin1(air.data())));
        garbledBytes += air.garbled();
        QFile::remove(airPath());
    }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
    void park();
    void startSim(const QStringList& faults);
    enum class Read { Shown, NotFound, Lost, TimedOut, Stalled };
    Read clickAndRead();
    Read waitForRead(int withinMs);
    // Chooses changes in the groups; true when one is pending.
    bool chooseChanges();
    // The same after the modem refused a command of the last write.
    bool chooseAfterRefusal();
    // Saves (or writes the preset) and checks the stored values.
    // `quietMs` of silence go before it.
    void writeAndCheck(bool preset, int cycleNumber, int quietMs = kGuardMs + 40);
    Stored claimedByProgram(bool preset, const Stored& old) const;
    bool showsStored(const Stored& stored) const;

    QTemporaryDir dir_;
    QString data_;
    std::mt19937_64 random_;
    ui::RadioGroupModel comPorts_;
    ui::RadioGroupModel baudRates_{link::offeredTexts(link::Parameter::Baud), 1};
    ui::RadioGroupModel powerLevels_{link::offeredTexts(link::Parameter::Power)};
    ui::RadioGroupModel channels_{link::offeredTexts(link::Parameter::Channel)};
    link::PlatformSerialPort port_{[this](int n) { return link::devicePathForCom(n, data_); }};
    link::OneShotTimer timer_{kTickMs};
    SoakView view_;
    link::DataPacket packet_{port_};
    // The longest guard time scaled like the waits: the soak's modems keep theirs below it.
    link::ModemEngine engine_{port_, timer_, link::LinkSystem::platform(),
                              link::LinkTimings{kTickMs, kSilenceMs, 100, kAnswerMs, kModeMs, 150}};
    ui::LinkPresenter presenter_{
        ui::LinkPresenter::Parts{
            comPorts_,
            baudRates_,
            powerLevels_,
            channels_,
            [this](bool r, bool s, bool d) {
                view_.read = r;
                view_.save = s;
                view_.defaults = d;
            },
            [this](const QString&) { ++view_.traceLines; },
            [](bool) {},
            [](const QString&) {},
            [this](const char* key) { return view_.texts.GetTextOrDefault(QString::fromLatin1(key)); },
            [] { return QPoint(); },
            view_.boxes,
        },
        engine_};
    bool isWriting() const
    {
        const auto op = engine_.operation();
        return op && *op != link::Operation::Find && *op != link::Operation::Read && *op != link::Operation::Reset;
    }
    std::unique_ptr<SimProcess> sim_;
    QString faults_; // of this cycle, for the findings
};

void Soak::park()
{
    comPorts_.clickItem(1);
    comPorts_.setItemIndex(-1);
}

void Soak::startSim(const QStringList& faults)
{
    if (sim_)
        sim_->stop(SIGTERM);
    sim_ = std::make_unique<SimProcess>(QStringList{"--com", "1", "--ports-dir", data_ + "ports", "--state",
                                                    statePath(), "--guard-ms", QString::number(kGuardMs), "--air",
                                                    airPath()} +
                                        faults);
    if (!sim_->ready()) {
        std::fprintf(stderr, "soak: vandrel-sim did not start\n");
        std::exit(1);
    }
    runFor(kGuardMs + 40); // the guard time after power-up
}

Soak::Read Soak::waitForRead(int withinMs)
{
    const qsizetype errors = view_.errors.size(), infos = view_.infos.size();
    bool started = false;
    const long long done = runUntil(
        [&] {
            started = started || engine_.operation() == link::Operation::Read;
            return (started && !engine_.busy()) || view_.errors.size() > errors || view_.infos.size() > infos;
        },
        withinMs);
    if (view_.infos.size() > infos)
        return Read::NotFound;
    if (view_.errors.size() > errors)
        return port_.isOpen() ? Read::TimedOut : Read::Lost;
    return done < 0 ? Read::Stalled : Read::Shown;
}

Soak::Read Soak::clickAndRead()
{
    comPorts_.clickItem(0);
    return waitForRead(kReadWithinMs);
}

bool Soak::chooseAfterRefusal()
{
    const link::ModemValues& known = presenter_.known();
    const QString& message = view_.errors.last();
    const auto takeBack = [&](ui::RadioGroupModel& group, link::Parameter p) {
        if (const auto value = known.get(p); value && link::offeredPosition(p, *value) >= 0)
            group.clickItem(link::offeredPosition(p, *value));
    };
    const bool channelRefused = message.contains(QLatin1String("ATCH")) || message.contains(QLatin1String("ATKY")) ||
        message.contains(QLatin1String("ATEE"));
    if (message.contains(QLatin1String("ATPL")) || chance(0.5))
        takeBack(powerLevels_, link::Parameter::Power);
    if (channelRefused || chance(0.5))
        takeBack(channels_, link::Parameter::Channel);
    if (message.contains(QLatin1String("ATBD")) || chance(0.5))
        takeBack(baudRates_, link::Parameter::Baud);
    if (view_.save && chance(0.5))
        return true;
    return chooseChanges();
}

bool Soak::chooseChanges()
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (chance(0.5))
            powerLevels_.clickItem(pick(5));
        if (chance(0.5))
            channels_.clickItem(pick(12));
        if (chance(0.3))
            baudRates_.clickItem(engine_.rate() == link::BaudCode::Baud19200 ? 0 : 1);
        if (view_.save)
            return true;
    }
    return false;
}

// What a write stores if the modem does what it is told: what the window
// shows (what it knew of the modem, with the groups' picks; the preset's
// values), the rest as stored before.
Stored Soak::claimedByProgram(bool preset, const Stored& old) const
{
    if (preset)
        return Stored{4, 0x0C, 4, 0, 0xFFFF};
    const link::ModemValues changes = presenter_.changes();
    const link::ModemValues& known = presenter_.known();
    const auto shown = [&](link::Parameter p, unsigned otherwise) {
        return unsigned(changes.get(p).value_or(known.get(p).value_or(int(otherwise))));
    };
    Stored claimed = old;
    claimed.bd = shown(link::Parameter::Baud, old.bd);
    claimed.ch = shown(link::Parameter::Channel, old.ch);
    claimed.pl = shown(link::Parameter::Power, old.pl);
    if (const auto channel = changes.get(link::Parameter::Channel))
        claimed.ee = *channel == link::kChannelC ? 0 : 1;
    return claimed;
}

bool Soak::showsStored(const Stored& stored) const
{
    return baudRates_.itemIndex() + 3 == int(stored.bd) && powerLevels_.itemIndex() == int(stored.pl) &&
        channels_.itemIndex() >= 0 && channels_.itemText(channels_.itemIndex()).toUInt(nullptr, 16) == stored.ch;
}

void Soak::writeAndCheck(bool preset, int cycleNumber, int quietMs)
{
    runFor(quietMs); // silence before "+++"
    // The user can only use what the toolbar offers (the port may have gone).
    if (!(preset ? view_.defaults : view_.save))
        return;
    const Stored old = readStored(statePath());
    const Stored claimed = claimedByProgram(preset, old);
    const bool baudChange = preset || presenter_.changes().get(link::Parameter::Baud);
    const qsizetype errors = view_.errors.size();
    ++writes;
    if (preset)
        presenter_.kelvaraChosen();
    else
        presenter_.saveChosen();
    const auto writing = [this] { return isWriting(); };
    const bool ended = runUntil([&] { return !writing() || view_.errors.size() > errors; }, kWriteWithinMs) >= 0;
    const bool saved = ended && !writing() && view_.errors.size() == errors;
    if (saved) {
        ++savedWrites;
        // A new baud rate is followed by the handshake and read at that rate.
        if (baudChange && waitForRead(kReadWithinMs) != Read::Shown)
            ++stalledReads;
    } else if (!ended) {
        ++stalledWrites;
    } else {
        ++refusedWrites; // or the port was lost
    }
    const Stored now = readStored(statePath());
    if ((now != old && now != claimed) || (saved && now != claimed))
        ++mixtures;
    if (now != old && now != claimed)
        violations.append(QStringLiteral("cycle %1 (%5): stored %2, neither the old %3 nor the written %4")
                              .arg(cycleNumber)
                              .arg(now.text(), old.text(), claimed.text(), faults_));
    else if (saved && now != claimed)
        violations.append(QStringLiteral("cycle %1 (%4): reported saved, but stored %2 instead of %3")
                              .arg(cycleNumber)
                              .arg(now.text(), claimed.text(), faults_));
}

int Soak::cycle(int number)
{
    const double cpuStart = cpuMs();
    park();

    // This cycle's faults, all drawn from the seed.
    QStringList faults{"--seed", QString::number(random_() % 1000000)};
    const int kind = pick(100);
    if (kind < 20)
        faults << "--error-on" << kCommands[pick(7)];
    else if (kind < 30) {
        // vandrel-sim takes no --silent-on for "+++"; an "OK" an hour late
        // is the same to the program.
        const QString command = QLatin1String(kCommands[pick(8)]);
        if (command == QLatin1String("+++"))
            faults += {"--late-on", "+++:3600000"};
        else
            faults << "--silent-on" << command;
    } else if (kind < 38)
        faults << "--noise";
    else if (kind < 46)
        faults << "--split";
    else if (kind < 58)
        faults << "--vanish-after" << QString::number(1 + pick(14));
    else if (kind < 80)
        faults << "--late-on" << QStringLiteral("%1:%2").arg(QLatin1String(kCommands[pick(8)])).arg(kLateMs[pick(5)]);
    // Radio traffic from the other stations in half the cycles.
    if (chance(0.5))
        faults << "--radio-lines" << QString::number(30 + pick(300));
    if (chance(0.15)) {
        if (sim_)
            sim_->stop(SIGTERM);
        changeStoredBaud(statePath());
    }
    faults_ = faults.mid(2).join(' ');
    startSim(faults);

    const Read read = clickAndRead();
    ++reads;
    if (read == Read::Shown && powerLevels_.itemIndex() >= 0 && channels_.itemIndex() >= 0 &&
        baudRates_.itemIndex() >= 0) {
        const bool preset = chance(0.2);
        const int refusedBefore = refusedWrites;
        if (preset || chooseChanges()) {
            writeAndCheck(preset, number);
            // Told that the modem refused a command (or did not answer),
            // the user gives that change up, keeps or takes back the others,
            // perhaps chooses another, and saves again at once.
            if (refusedWrites > refusedBefore && port_.isOpen() && chance(0.8) && chooseAfterRefusal())
                writeAndCheck(false, number);
        }
    } else if (read == Read::Stalled) {
        ++stalledReads;
    } else if (read == Read::NotFound) {
        ++notFound;
    } else if (read == Read::TimedOut) {
        ++timedOut;
    } else {
        ++vanished;
    }

    // Whatever the faults, the link ends what it does within its time-outs.
    if (runUntil([this] { return !engine_.busy(); }, kBusyWithinMs) < 0) {
        ++busyPastTimeOut;
        violations.append(QStringLiteral("cycle %1 (%2): the link still busy after %3 ms")
                              .arg(number)
                              .arg(faults_)
                              .arg(kBusyWithinMs));
    }
    countAir();

    // The check: a modem without faults, a fresh click reaches a read that
    // shows what is stored.
    park();
    startSim({});
    const Stored stored = readStored(statePath());
    Read check = clickAndRead();
    if (check == Read::NotFound) {
        ++secondClicks;
        park();
        check = clickAndRead();
    }
    if (check != Read::Shown || !showsStored(stored)) {
        ++usabilityFailures;
        violations.append(QStringLiteral("cycle %1 (%4): the check read %2 (stored %3)")
                              .arg(number)
                              .arg(check == Read::Shown ? QStringLiteral("other values") : QStringLiteral("nothing"),
                                   stored.text(), faults_));
    }
    countAir();
    cpuPerCycleMs.push_back(cpuMs() - cpuStart);
    rssMiB.push_back(residentMiB());
    return 0;
}

bool Soak::finish()
{
    park();
    if (sim_)
        sim_->stop(SIGTERM);
    engine_.stop();
    return violations.isEmpty();
}

} // namespace

int main(int argc, char* argv[])
{
    const int cycles = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    QCoreApplication app(argc, argv);
    const long long started = monotonicNs();
    double rssAtTenth = 0;
    bool passed = false;
    {
        Soak soak(seed);
        for (int i = 1; i <= cycles; ++i) {
            soak.cycle(i);
            if (i == std::max(1, cycles / 10))
                rssAtTenth = soak.rssMiB.back();
            if (i % 50 == 0)
                std::fprintf(stderr, "soak: %d cycles, %lld s\n", i, (monotonicNs() - started) / 1000000000LL);
        }
        passed = soak.finish();
        for (const QString& v : soak.violations)
            std::printf("# %s\n", qPrintable(v));

        const double growth = soak.rssMiB.back() - rssAtTenth;
        const double cpuMax = percentile(soak.cpuPerCycleMs, 1.0);
        printInfo("soak.cycles", cycles, "cycles");
        printInfo("soak.seed", double(seed), "-");
        printInfo("soak.minutes", double(monotonicNs() - started) / 6e10, "min");
        printInfo("soak.reads_with_faults", soak.reads, "count");
        printInfo("soak.reads_stalled_by_faults", soak.stalledReads, "count"); // before or after a write
        printInfo("soak.modem_not_found_by_faults", soak.notFound, "count");
        printInfo("soak.port_lost_by_faults", soak.vanished, "count");
        printInfo("soak.reads_timed_out_by_faults", soak.timedOut, "count");
        printInfo("soak.writes", soak.writes, "count");
        printInfo("soak.writes_saved", soak.savedWrites, "count");
        printInfo("soak.writes_refused", soak.refusedWrites, "count");
        printInfo("soak.writes_stalled", soak.stalledWrites, "count");
        printInfo("soak.checks_needing_a_second_click", soak.secondClicks, "count");
        const int mixtures = soak.mixtures;
        printFigure("soak.stored_mixtures", double(mixtures), "count", "0", mixtures == 0);
        printFigure("soak.unusable_after_cycle", soak.usabilityFailures, "count", "0", soak.usabilityFailures == 0);
        printFigure("soak.busy_past_time_out", soak.busyPastTimeOut, "count", "0", soak.busyPastTimeOut == 0);
        printFigure("soak.program_bytes_on_air", double(soak.airBytes), "bytes", "0", soak.airBytes == 0);
        printInfo("soak.probe_bytes_at_wrong_rate", double(soak.garbledBytes), "bytes");
        printInfo("soak.cpu_per_cycle_median", median(soak.cpuPerCycleMs), "ms");
        printFigure("soak.cpu_per_cycle_max", cpuMax, "ms", "< 250", cpuMax < 250);
        printInfo("soak.rss_after_10pct", rssAtTenth, "MiB");
        printFigure("soak.rss_growth_after_10pct", growth, "MiB", "< 2", growth < 2);
        passed = passed && cpuMax < 250 && growth < 2;
    }
    return passed ? 0 : 3;
}
