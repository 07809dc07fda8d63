/*
 * Carries out one parsed command on the modem engine and ends with an exit code. start() sets off
 * the first operation; the engine's outcomes come back through onOutcome, which uses stage_ to
 * pick the next step and queues it with next(). before_, written_ and after_ gather what the modem
 * held, was given and holds now, for verify() and print(). With a fleet, the Fleet object takes
 * the outcomes instead, while the runner prints its entries, watches the port and handles the
 * stop.
 */
#include "cli/cli_runner.h"

#include "link/installation.h"
#include "link/port_map.h"
#include "link/text_keys.h"
#include "link/visible_text.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace vandrel::cli {

using link::Failed;
using link::ModemValues;
using link::Parameter;

namespace {

// A device the user named by its path stands behind this number, past the
// port map's, so that the engine's per-port memory works for it too.
constexpr int kDevicePort = link::kMaxComNumber + 1;

// An unknown value leaves its key out, so a reader can tell "not read" from 0 or false. Baud is
// given as the rate, not the code, and destination as hexadecimal text: 255 becomes "FF".
QJsonObject valuesJson(const ModemValues& v)
{
    QJsonObject o;
    if (const auto baud = v.get(Parameter::Baud))
        o.insert(QStringLiteral("baud"), link::baudRateOf(link::BaudCode(*baud)));
    if (const auto channel = v.get(Parameter::Channel))
        o.insert(QStringLiteral("channel"), link::valueText(Parameter::Channel, *channel));
    if (const auto power = v.get(Parameter::Power))
        o.insert(QStringLiteral("power"), *power);
    if (const auto destination = v.get(Parameter::Destination))
        o.insert(QStringLiteral("destination"), QString::number(*destination, 16).toUpper());
    if (const auto guard = v.get(Parameter::GuardTime))
        o.insert(QStringLiteral("guard_time_ms"), *guard);
    if (const auto encryption = v.get(Parameter::Encryption))
        o.insert(QStringLiteral("encryption"), *encryption != 0);
    return o;
}

// "19200 baud, channel C, power level 4 (18 dBm), ..." for the values known.
QString valuesLine(const ModemValues& v, const link::ModemIdentity& identity)
{
    QStringList parts;
    if (const auto baud = v.get(Parameter::Baud))
        parts << QStringLiteral("%1 baud").arg(link::baudRateOf(link::BaudCode(*baud)));
    if (const auto channel = v.get(Parameter::Channel))
        parts << QStringLiteral("channel %1").arg(link::valueText(Parameter::Channel, *channel));
    if (const auto power = v.get(Parameter::Power))
        parts << QStringLiteral("power level %1 (%2)").arg(*power).arg(link::valueText(Parameter::Power, *power));
    if (const auto destination = v.get(Parameter::Destination))
        parts << QStringLiteral("destination %1").arg(QString::number(*destination, 16).toUpper());
    if (const auto guard = v.get(Parameter::GuardTime))
        parts << QStringLiteral("guard time %1 ms").arg(*guard);
    if (const auto encryption = v.get(Parameter::Encryption))
        parts << (*encryption ? QStringLiteral("encryption on") : QStringLiteral("encryption off"));
    if (identity.serial)
        parts << QStringLiteral("serial number %1").arg(identity.serialText());
    if (!identity.firmware.isEmpty())
        parts << QStringLiteral("firmware %1").arg(identity.firmware);
    return parts.join(QStringLiteral(", "));
}

QString compact(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// failed() answers these two states with a reset and a new read, as long as the engine is still
// connected.
bool uncertain(link::ModemMemory memory)
{
    return memory == link::ModemMemory::MayHoldChanges || memory == link::ModemMemory::MayHaveStored;
}

} // namespace

CliRunner::CliRunner(Options options, QString dataFolder, link::TextOf text, Console console, QObject* parent)
    : QObject(parent), options_(std::move(options)), dataFolder_(std::move(dataFolder)), text_(std::move(text)),
      console_(std::move(console))
{
    // The engine knows the port only by this number: 3 for COM3, kDevicePort for a path. It is
    // read from options_, as options has been moved from.
    comNumber_ = options_.port.comNumber > 0 ? options_.port.comNumber : kDevicePort;
    const QString device = options_.port.device;
    const QString folder = dataFolder_;
    // The session resolves a number to its device through this function: kDevicePort gives the
    // user's path, any other number goes through the port map. device and folder are captured as
    // copies, so it does not reach into this object.
    session_ = std::make_unique<link::ModemSession>(
        dataFolder_, [device, folder](int n) { return n == kDevicePort ? device : link::devicePathForCom(n, folder); },
        text_);
    link::ModemEngine& engine = session_->engine();
    // fleet_ is tested on each outcome because it is still null here; startFleet() makes it later.
    engine.onOutcome = [this](const link::Outcome& outcome) {
        if (fleet_)
            fleet_->onOutcome(outcome);
        else
            onOutcome(outcome);
    };
    if (options_.trace)
        engine.onTrace = [this](const link::TraceLine& line) {
            // A device's bytes never act on the terminal.
            console_.err(link::visibleText(link::traceText(line, text_)));
        };
}

CliRunner::~CliRunner()
{
    // The engine's callbacks hold this, so it is stopped while the members they use still exist.
    session_->engine().stop();
}

// finished can be emitted before this returns, by ports and by a fleet whose installation cannot
// be used, so it has to be connected beforehand.
void CliRunner::start()
{
    switch (options_.command) {
    case Command::Help: break;
    case Command::Ports: listPorts(); return;
    case Command::Fleet: startFleet(); return;
    case Command::Read:
    case Command::Write:
        session_->engine().othersMayHaveWritten(comNumber_);
        // One stay in command mode: found, read, written where it differs,
        // stored and read back.
        stage_ = Stage::SettingUp;
        // decide() is called between reading and writing, and what it returns is what gets
        // written. It returns nullopt for read, which is how read and write share this path.
        session_->engine().setUp(
            comNumber_, [this](const link::ValuesRead& found) { return decide(found); }, false);
        return;
    case Command::Preset:
        session_->engine().othersMayHaveWritten(comNumber_);
        // A preset goes step by step: Finding, ReadingBefore, Writing, ReadingBack, with
        // FindingAfterWrite before the last when the baud rate changed. The stage is set before
        // the call so that an outcome finds it in place.
        stage_ = Stage::Finding;
        session_->engine().find(comNumber_);
        return;
    }
    finish(kUsage, {});
}

// A second call, or one after the end, does nothing. interrupted_ makes onOutcome drop what the
// engine still reports, and the new generation_ cancels a step queued by next(). The exit code is
// sent only from released.
void CliRunner::interrupt()
{
    if (done_ || interrupted_)
        return;
    interrupted_ = true;
    ++generation_;
    const auto released = [this] {
        if (fleet_) {
            const QList<link::FleetEntry>& entries = fleet_->entries();
            console_.err(link::summaryText(entries, text_));
            console_.err(text_(link::keys::Stopped));
            done_ = true;
            // The code tells how the modems went, not that the run was stopped: one failed entry
            // gives 1. all_of is true for an empty list, so a stop before the first modem gives 0.
            const bool all = std::all_of(entries.begin(), entries.end(), [](const auto& e) { return e.succeeded(); });
            emit finished(all ? kDone : kNotDone);
            return;
        }
        finish(kInterrupted, QStringLiteral("interrupted"), text_(link::keys::Stopped));
    };
    if (fleet_)
        fleet_->stop(released);
    else
        session_->engine().finishAndStop(released);
}

// ---- the ports ------------------------------------------------------------------

void CliRunner::listPorts()
{
    const link::PortScan scan = session_->engine().scanPorts();
    const QStringList devices = link::devicePathsForComs(dataFolder_);
    for (const QString& number : scan.available) {
        const QString port = QStringLiteral("COM") + number;
        // The list starts at COM1, so COM3 is at index 2; value() gives an empty string for an
        // index out of range.
        const QString device = devices.value(number.toInt() - 1);
        if (options_.json)
            console_.out(compact({{QStringLiteral("port"), port}, {QStringLiteral("device"), device}}));
        else
            console_.out(port + QLatin1Char(' ') + device);
    }
    done_ = true;
    emit finished(kDone);
}

// ---- one modem -------------------------------------------------------------------

void CliRunner::next(Stage stage, std::function<bool()> operation)
{
    // The step waits for the event loop, so the engine's callback has returned before a new
    // operation starts. The generation must still be current then: if this call makes it 5 and
    // finish() or interrupt() makes it 6, the timer does nothing. A second next() cancels the
    // first in the same way, so at most one step is pending.
    const quint64 generation = ++generation_;
    QTimer::singleShot(0, this, [this, stage, generation, operation = std::move(operation)] {
        if (generation != generation_ || done_)
            return;
        stage_ = stage;
        // A false return is taken as a lost connection and ends the run at once, instead of
        // waiting for an outcome.
        if (!operation())
            finish(kPortUnavailable, QStringLiteral("port lost"),
                   named(text_(link::keys::ConnectionLost).arg(comNumber_)));
    });
}

void CliRunner::onOutcome(const link::Outcome& outcome)
{
    if (done_ || interrupted_)
        return;
    link::ModemEngine& engine = session_->engine();
    const auto readAll = [&engine] { return engine.read(link::ModemEngine::Scope::Installation); };
    // Found matters only in the three finding stages. In SettingUp it is passed over, since that
    // operation goes on to decide() and SetUpDone without a step from here.
    if (std::holds_alternative<link::Found>(outcome)) {
        if (stage_ == Stage::Finding)
            next(Stage::ReadingBefore, readAll);
        else if (stage_ == Stage::FindingAfterWrite)
            next(Stage::ReadingBack, readAll);
        else if (stage_ == Stage::FindingAfterReset)
            next(Stage::ReadingAfterReset, readAll);
    } else if (const auto* done = std::get_if<link::SetUpDone>(&outcome)) {
        setUpDone(*done);
    } else if (const auto* read = std::get_if<link::ValuesRead>(&outcome)) {
        valuesRead(*read);
    } else if (const auto* s = std::get_if<link::Stored>(&outcome)) {
        stored(*s);
    } else if (std::holds_alternative<link::ResetDone>(outcome)) {
        next(Stage::FindingAfterReset, [this] { return session_->engine().find(comNumber_, true); });
    } else if (const auto* f = std::get_if<Failed>(&outcome)) {
        failed(*f);
    }
}

// Both before_ and after_ take what was read, so that read and an unchanged write have values to
// print. If the modem holds power 2 and channel C and the user asks for power 4 and channel C,
// written_ gets the power alone. A value the modem did not give compares as different and is
// written.
std::optional<ModemValues> CliRunner::decide(const link::ValuesRead& found)
{
    before_ = found;
    after_ = found.values;
    if (options_.command != Command::Write)
        return std::nullopt;
    // As Save: only what differs from what the modem holds.
    for (Parameter p : link::kParameters)
        if (const auto wanted = options_.values.get(p); wanted && wanted != found.values.get(p))
            written_.set(p, wanted);
    return written_.empty() ? std::nullopt : std::optional<ModemValues>(written_);
}

void CliRunner::setUpDone(const link::SetUpDone& done)
{
    // Nothing written is a success for both commands: read never writes, and write found no
    // difference.
    if (!done.written) {
        if (options_.command == Command::Read)
            finish(kDone, QStringLiteral("read"));
        else
            finish(kDone, QStringLiteral("unchanged"), text_(link::keys::AlreadyHolds).arg(portText()));
        return;
    }
    verify(done.after);
}

// Only the parameters that were written are compared, so a difference in another one does not fail
// the run. If written_ is power 4 and the modem gives power 2 and channel C, held is power 2 alone
// and the result is "not verified", with both sets in the message.
void CliRunner::verify(const ModemValues& readBack)
{
    after_ = readBack;
    ModemValues held;
    for (Parameter p : link::kParameters)
        if (written_.get(p))
            held.set(p, readBack.get(p));
    if (held == written_)
        finish(kDone, QStringLiteral("verified"), text_(link::keys::Verified).arg(portText()));
    else
        finish(kNotDone, QStringLiteral("not verified"),
               text_(link::keys::NotVerified).arg(portText(), held.text(), written_.text()));
}

void CliRunner::valuesRead(const link::ValuesRead& read)
{
    link::ModemEngine& engine = session_->engine();
    switch (stage_) {
    case Stage::ReadingBefore:
        // The preset's modem, as it was.
        before_ = read;
        // Set before the write so that a failure which leaves the modem unchanged can still print
        // these values; failed() clears them where they are no longer sure.
        after_ = read.values;
        next(Stage::Writing, [&engine, preset = options_.preset] { return engine.applyPreset(preset); });
        return;
    case Stage::ReadingBack: verify(read.values); return;
    case Stage::ReadingAfterReset: {
        // What the modem holds after the failure: the failure's message stands.
        after_ = read.values;
        // failed() filled failure_ and printed its message before it queued the reset that leads
        // here, so finish() gets no message.
        const Failed f = *failure_;
        finish(kNotDone, f.reason == Failed::Reason::Refused ? QStringLiteral("refused") : QStringLiteral("no answer"));
        return;
    }
    default: return;
    }
}

void CliRunner::stored(const link::Stored& s)
{
    // A preset's values become known here, and verify() needs them for its comparison. After a
    // rate change the modem has to be found again before it can be read; Found then queues the
    // read.
    written_ = s.written;
    if (s.rateChanged)
        next(Stage::FindingAfterWrite, [this] { return session_->engine().find(comNumber_, true); });
    else
        next(Stage::ReadingBack, [this] { return session_->engine().read(link::ModemEngine::Scope::Installation); });
}

// There are three ways out. A failure that may have left changes starts a recovery: Resetting,
// FindingAfterReset, ReadingAfterReset. A failure within those stages ends the run, so the
// recovery is tried only once. Any other failure ends with the code for its reason.
void CliRunner::failed(const Failed& f)
{
    const QString message = named(link::failureText(f, session_->engine().rate(), text_));
    const bool afterFailure = stage_ == Stage::Resetting || stage_ == Stage::FindingAfterReset ||
        stage_ == Stage::ReadingAfterReset;
    if (afterFailure) {
        // The modem does not come back: what it holds is not known.
        after_ = {};
        const bool lost = f.reason == Failed::Reason::PortLost;
        // The first failure's message is already out, so this adds only what became of the
        // recovery. A port lost at this point gives kNotDone, not the kPortUnavailable used
        // further down.
        console_.err(lost ? message : text_(link::keys::StateUnknown));
        finish(kNotDone, lost ? QStringLiteral("port lost") : QStringLiteral("unknown"));
        return;
    }
    link::ModemEngine& engine = session_->engine();
    if (uncertain(f.memory) && engine.connected()) {
        // As the window does: back to what it stored, and read, so that what
        // is printed is what it holds.
        console_.err(message);
        failure_ = f;
        next(Stage::Resetting, [&engine] { return engine.resetToStored(); });
        return;
    }
    // Only what the modem surely holds is printed as its values.
    if (f.memory != link::ModemMemory::Unchanged && f.memory != link::ModemMemory::ResetToStored)
        after_ = {};
    switch (f.reason) {
    case Failed::Reason::NoModem: finish(kNoModem, QStringLiteral("no modem"), message); return;
    case Failed::Reason::OpenFailed: finish(kPortUnavailable, QStringLiteral("port unavailable"), message); return;
    case Failed::Reason::PortLost: finish(kPortUnavailable, QStringLiteral("port lost"), message); return;
    case Failed::Reason::Refused: finish(kNotDone, QStringLiteral("refused"), message); return;
    case Failed::Reason::NoAnswer: finish(kNotDone, QStringLiteral("no answer"), message); return;
    case Failed::Reason::KeyUnavailable: finish(kNotDone, QStringLiteral("no network key"), message); return;
    case Failed::Reason::NotConnected: break;
    }
    // Reached for NotConnected, which is reported like a lost port.
    finish(kPortUnavailable, QStringLiteral("port lost"), named(text_(link::keys::ConnectionLost).arg(comNumber_)));
}

// The first call wins; done_ turns later ones away. On success the message goes to print() and so
// to console_.out, otherwise to console_.err alone, so it is never shown twice.
void CliRunner::finish(int code, const QString& result, const QString& message)
{
    if (done_)
        return;
    done_ = true;
    // Cancels a step still queued by next(), which would otherwise start an operation while the
    // engine is being stopped.
    ++generation_;
    if (!result.isEmpty())
        print(result, code == kDone ? message : QString());
    if (code != kDone && !message.isEmpty())
        console_.err(message);
    // Command mode left and the port released before the program ends.
    session_->engine().finishAndStop([this, code] { emit finished(code); });
}

void CliRunner::print(const QString& result, const QString& message)
{
    const bool wrote = options_.command == Command::Write || options_.command == Command::Preset;
    // With neither a serial number nor a value, as when no modem answered, the text output leaves
    // out the line of values. JSON still gives an object with port and result.
    const bool known = before_.identity.serial || !after_.empty();
    if (options_.json) {
        QJsonObject o = valuesJson(after_);
        o.insert(QStringLiteral("port"), portText());
        if (before_.identity.serial)
            o.insert(QStringLiteral("serial"), before_.identity.serialText());
        if (!before_.identity.firmware.isEmpty())
            o.insert(QStringLiteral("firmware"), before_.identity.firmware);
        if (wrote && !before_.values.empty())
            o.insert(QStringLiteral("before"), valuesJson(before_.values));
        o.insert(QStringLiteral("result"), result);
        console_.out(compact(o));
        return;
    }
    if (known)
        console_.out(portText() + QStringLiteral(": ") + valuesLine(after_, before_.identity));
    if (!message.isEmpty())
        console_.out(message);
}

QString CliRunner::named(QString message) const
{
    // Messages are built from the port number, so a device path would appear as a COM number past
    // the port map's: with a highest number of 50, "COM51" is replaced by the path.
    if (options_.port.comNumber == 0)
        message.replace(QStringLiteral("COM%1").arg(kDevicePort), options_.port.device);
    return message;
}

// ---- a whole installation ------------------------------------------------------

bool CliRunner::portPresent() const
{
    // A COM number without a device gives an empty path and counts as absent.
    const QString device = options_.port.comNumber > 0 ? link::devicePathForCom(comNumber_, dataFolder_)
                                                       : options_.port.device;
    return !device.isEmpty() && link::LinkSystem::platform().devicePresent(device);
}

void CliRunner::startFleet()
{
    const link::InstallationRead read = link::readInstallation(options_.installation);
    if (!read.installation) {
        const QString path = options_.installation;
        // Keeps a later interrupt() from emitting finished a second time.
        done_ = true;
        console_.err(read.status == link::InstallationRead::Status::BadValue
                         ? text_(link::keys::InstallationBadValue).arg(path, read.key)
                         : text_(link::keys::InstallationUnreadable).arg(path, read.detail));
        emit finished(kUsage);
        return;
    }
    const QString logPath = options_.log.isEmpty() ? link::defaultLogPath(options_.installation) : options_.log;
    link::FleetOptions fleetOptions;
    fleetOptions.comNumber = comNumber_;
    fleetOptions.portName = portText();
    fleetOptions.proveByReset = options_.prove;
    // Once fleet_ is set, the engine's outcomes go to it, so it is made before any operation
    // starts.
    fleet_ = std::make_unique<link::Fleet>(session_->engine(), *read.installation, fleetOptions,
                                           link::FleetLog(logPath), [this] { return portPresent(); });
    fleet_->onPhase = [this](link::FleetPhase phase, const link::ModemIdentity& modem) {
        const QString told = link::phaseText(phase, modem, portText(), text_);
        // Progress goes to console_.err, which leaves the entries alone on console_.out for a
        // script to read.
        if (!told.isEmpty())
            console_.err(told);
    };
    fleet_->onEntry = [this](const link::FleetEntry& entry) {
        if (options_.json) {
            QJsonObject o = valuesJson(entry.after);
            o.insert(QStringLiteral("time"), entry.time.toString(Qt::ISODate));
            o.insert(QStringLiteral("port"), entry.port);
            o.insert(QStringLiteral("serial"), entry.identity.serialText());
            o.insert(QStringLiteral("firmware"), entry.identity.firmware);
            o.insert(QStringLiteral("before"), valuesJson(entry.before));
            o.insert(QStringLiteral("result"), entry.resultText());
            if (!entry.detailText().isEmpty())
                o.insert(QStringLiteral("detail"), entry.detailText());
            console_.out(compact(o));
        } else {
            console_.out(entry.line());
        }
        // Failed entries count too: with --count 3 the third entry ends the run whatever its
        // result. The stop waits for the event loop so that the fleet is not stopped from inside
        // its own callback.
        if (options_.count && fleet_->entries().size() >= *options_.count)
            QTimer::singleShot(0, this, [this] { interrupt(); });
    };
    fleet_->onLogFailed = [this](const QString& path, const QString& reason) {
        console_.err(text_(link::keys::LogFailed).arg(path, reason));
        // With done_ set, interrupt() does nothing, so it cannot add its own exit code to the
        // kNotDone sent once this callback has returned.
        done_ = true;
        QTimer::singleShot(0, this, [this] { emit finished(kNotDone); });
    };
    // Plugged in and out: the port map and the devices are watched where the
    // system tells, and the port looked at twice a second where it does not.
    watcher_.watch(dataFolder_);
    connect(&watcher_, &link::PortWatcher::portsChanged, this, [this] {
        // Brought up to date here so that the timer below does not report the same change again.
        present_ = portPresent();
        // The watcher tells a change once the burst of it has settled.
        fleet_->portsChanged(link::PortWatcher::SettleMs);
    });
    present_ = portPresent();
    presence_.setInterval(500);
    connect(&presence_, &QTimer::timeout, this, [this] {
        // Only a change is passed on, not each tick: absent, absent, present calls portsChanged()
        // once.
        if (portPresent() != present_) {
            present_ = !present_;
            fleet_->portsChanged();
        }
    });
    presence_.start();
    // Comes last, when the callbacks, the watcher and the timer are in place, so that nothing the
    // fleet reports at once is missed.
    fleet_->start();
}

} // namespace vandrel::cli
