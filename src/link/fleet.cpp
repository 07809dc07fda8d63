/*
 * Sets up one modem after another behind a single port and logs how each ended. A probe hands
 * decide to the engine, whose outcomes come back through onOutcome; step_ says which one is
 * awaited, phase_ what the user is told. A written modem may be reset, found again and read back
 * before its values are judged. After its entry is logged, a one-shot poll watches for the modem
 * to be gone or replaced. dealtWith_ and onPort_ describe the modem now plugged in, done_ the
 * serials that succeeded since start.
 */
#include "link/fleet.h"

#include "link/text_keys.h"

#include <algorithm>

namespace vandrel::link {

QString FleetEntry::resultText() const
{
    switch (result) {
    case FleetResult::SetUp: return QStringLiteral("set up");
    case FleetResult::AlreadyRight: return QStringLiteral("already right");
    case FleetResult::AlreadySetUp: return QStringLiteral("already set up in this sitting");
    case FleetResult::NotVerified: return QStringLiteral("not verified");
    case FleetResult::Refused: return QStringLiteral("refused ") + command;
    case FleetResult::NoAnswer: return QStringLiteral("no answer to ") + command;
    case FleetResult::PortLost: return QStringLiteral("port lost");
    case FleetResult::NoModem: return QStringLiteral("no modem");
    case FleetResult::KeyUnavailable: return QStringLiteral("no network key for the channel");
    }
    return {};
}

QString FleetEntry::detailText() const
{
    switch (memory) {
    case ModemMemory::Unchanged: break;
    case ModemMemory::ResetToStored: return QStringLiteral("reset to its stored settings; nothing stored");
    case ModemMemory::MayHoldChanges: return QStringLiteral("nothing stored; may hold some changes until switched off");
    case ModemMemory::MayHaveStored: return QStringLiteral("may have stored the changes");
    case ModemMemory::Stored: return QStringLiteral("stored");
    }
    return {};
}

QStringList FleetEntry::fields() const
{
    return {time.toString(Qt::ISODate),
            port,
            identity.serialText(),
            identity.firmware,
            before.text(),
            after.text(),
            resultText(),
            detailText()};
}

// An empty detail would leave its two-space separator at the end, which trimmed() takes off; an
// empty field in the middle shows as four spaces in a row.
QString FleetEntry::line() const
{
    return fields().join(QStringLiteral("  ")).trimmed();
}

bool FleetEntry::succeeded() const
{
    return result == FleetResult::SetUp || result == FleetResult::AlreadyRight || result == FleetResult::AlreadySetUp;
}

QString phaseText(FleetPhase phase, const ModemIdentity& modem, const QString& port, const TextOf& text)
{
    switch (phase) {
    case FleetPhase::Waiting: return text(keys::FleetWaiting).arg(port);
    case FleetPhase::SettingUp: return text(keys::FleetSettingUp).arg(modem.serialText(), port);
    case FleetPhase::Unplug: return text(keys::FleetUnplug).arg(modem.serialText());
    case FleetPhase::Stopped: break;
    }
    return {};
}

QString summaryText(const QList<FleetEntry>& entries, const TextOf& text)
{
    const auto setUp = std::count_if(entries.begin(), entries.end(), [](const FleetEntry& e) { return e.succeeded(); });
    return text(keys::FleetSummary).arg(setUp).arg(entries.size() - setUp);
}

Fleet::Fleet(ModemEngine& engine, const Installation& installation, FleetOptions options, FleetLog log,
             std::function<bool()> portPresent, QObject* parent)
    : QObject(parent), engine_(engine), installation_(installation), options_(std::move(options)), log_(std::move(log)),
      portPresent_(std::move(portPresent))
{
    // Single-shot, so a path that wants another look must start it again. The checks at the
    // timeout keep a probe from cutting into a running step.
    poll_.setSingleShot(true);
    poll_.setInterval(options_.pollMs);
    connect(&poll_, &QTimer::timeout, this, [this] {
        if (phase_ != FleetPhase::Stopped && step_ == Step::Idle && portPresent_())
            probe();
    });
}

void Fleet::setPhase(FleetPhase phase, const ModemIdentity& modem)
{
    phase_ = phase;
    if (onPhase)
        onPhase(phase, modem);
}

void Fleet::start()
{
    done_.clear();
    entries_.clear();
    onPort_.reset();
    dealtWith_ = loggedNoModem_ = false;
    step_ = Step::Idle;
    setPhase(FleetPhase::Waiting);
    if (portPresent_())
        probe();
}

void Fleet::stop(std::function<void()> released)
{
    poll_.stop();
    if (phase_ == FleetPhase::Stopped || stopping_) {
        engine_.finishAndStop(std::move(released));
        return;
    }
    // A write under way ends first, and its modem is logged as it ended: a
    // modem written and left out of the log would be lost to the record.
    stopping_ = true;
    // step_ and phase_ stay as they are until the engine has finished, so the outcome of the write
    // still passes the first check in onOutcome and is logged.
    engine_.finishAndStop([this, released = std::move(released)] {
        stopping_ = false;
        step_ = Step::Idle;
        setPhase(FleetPhase::Stopped);
        released();
    });
}

void Fleet::portsChanged(int msAgo)
{
    if (phase_ == FleetPhase::Stopped)
        return;
    if (!portPresent_()) {
        // Unplugged. During a set-up the engine tells of the lost port.
        if (step_ == Step::Idle) {
            // Forgetting the modem lets the same one be judged anew when it comes back; done_ is
            // kept, so a serial that succeeded is then logged as already set up.
            poll_.stop();
            engine_.stop();
            onPort_.reset();
            dealtWith_ = loggedNoModem_ = false;
            setPhase(FleetPhase::Waiting);
        }
        return;
    }
    if (phase_ == FleetPhase::Waiting && step_ == Step::Idle)
        probe(msAgo);
}

void Fleet::probe(int appearedMsAgo)
{
    if (stopping_)
        return;
    poll_.stop();
    written_ = alreadySetUp_ = false;
    identity_ = {};
    before_ = {};
    // Set before the engine is called, since onOutcome drops what reaches it while step_ is Idle.
    // If the engine does not take the job, the poll tries again after pollMs.
    step_ = Step::Probing;
    const auto decision = [this](const ValuesRead& found) { return decide(found); };
    if (!engine_.setUp(options_.comNumber, decision, true, appearedMsAgo)) {
        step_ = Step::Idle;
        poll_.start();
    }
}

// Tells the engine which values to change in the modem it has just read, or nullopt to leave it
// alone. With serial 1001 dealt with, a poll that reads 1001 again, or no serial, gets nullopt and
// dealtWith_ stays set; one that reads 1002 clears the flag and goes on as with a new modem.
std::optional<ModemValues> Fleet::decide(const ValuesRead& found)
{
    identity_ = found.identity;
    before_ = found.values;
    const std::optional<quint64> serial = found.identity.serial;
    // The modem that was dealt with is still plugged in: nothing to do.
    if (dealtWith_ && (!serial || serial == onPort_))
        return std::nullopt;
    onPort_ = serial;
    dealtWith_ = false;
    loggedNoModem_ = false;
    if (serial && done_.contains(*serial)) {
        alreadySetUp_ = true;
        return std::nullopt;
    }
    setPhase(FleetPhase::SettingUp, identity_);
    const ModemValues changes = installation_.changesFor(found.values);
    // Without changes the empty set is still returned, not nullopt; verified() then logs a modem
    // that holds the values as AlreadyRight instead of SetUp.
    written_ = !changes.empty();
    return changes;
}

FleetEntry Fleet::entryFor(FleetResult result) const
{
    FleetEntry entry;
    entry.time = QDateTime::currentDateTime();
    entry.port = options_.portName.isEmpty() ? QStringLiteral("COM%1").arg(options_.comNumber) : options_.portName;
    entry.identity = identity_;
    entry.before = before_;
    entry.result = result;
    return entry;
}

void Fleet::onOutcome(const Outcome& outcome)
{
    if (phase_ == FleetPhase::Stopped || step_ == Step::Idle)
        return;
    if (const auto* done = std::get_if<SetUpDone>(&outcome)) {
        step_ = Step::Idle;
        // decide clears this flag for a modem it takes as new, so if it is still set the poll met
        // the same one again, and no second entry is logged.
        if (dealtWith_) {
            // Looked at while it waits to be unplugged.
            setPhase(FleetPhase::Unplug, identity_);
            poll_.start();
        } else if (alreadySetUp_) {
            FleetEntry entry = entryFor(FleetResult::AlreadySetUp);
            entry.after = before_;
            finishWith(entry);
        } else if (done->written && options_.proveByReset && !stopping_) {
            // The reset brings back the stored settings, so the values read afterwards show what
            // was really stored. With a stop pending this round is skipped and the values reported
            // by the set-up are judged.
            step_ = Step::Resetting;
            engine_.resetToStored();
        } else {
            verified(done->after);
        }
    } else if (std::holds_alternative<ResetDone>(outcome) && step_ == Step::Resetting) {
        step_ = Step::FindingAgain;
        engine_.find(options_.comNumber, true);
    } else if (std::holds_alternative<Found>(outcome) && step_ == Step::FindingAgain) {
        step_ = Step::ReadingBack;
        engine_.read(ModemEngine::Scope::Installation);
    } else if (const auto* read = std::get_if<ValuesRead>(&outcome); read && step_ == Step::ReadingBack) {
        verified(read->values);
    } else if (const auto* failure = std::get_if<Failed>(&outcome)) {
        failed(*failure);
    }
}

// Judges the modem by its final values. A serial joins done_ when they hold, so a modem that fails
// here is tried again once replugged.
void Fleet::verified(const ModemValues& after)
{
    step_ = Step::Idle;
    const bool held = installation_.heldBy(after);
    FleetEntry entry = entryFor(held ? (written_ ? FleetResult::SetUp : FleetResult::AlreadyRight)
                                     : FleetResult::NotVerified);
    entry.after = after;
    if (held && identity_.serial)
        done_.insert(*identity_.serial);
    finishWith(entry);
}

void Fleet::failed(const Failed& failure)
{
    step_ = Step::Idle;
    switch (failure.reason) {
    case Failed::Reason::NoModem:
    case Failed::Reason::OpenFailed:
    case Failed::Reason::NotConnected:
        // Nothing answers there: the modem that was done has gone from
        // behind the port, or the one plugged in does not answer (logged
        // once while it stays).
        if (!dealtWith_ && !loggedNoModem_ && failure.reason == Failed::Reason::NoModem) {
            // Set before the entry is recorded, so later polls of a silent port add no more;
            // cleared when the port goes or a modem answers.
            loggedNoModem_ = true;
            if (!record(entryFor(FleetResult::NoModem)))
                return;
        }
        onPort_.reset();
        dealtWith_ = false;
        setPhase(FleetPhase::Waiting);
        poll_.start();
        return;
    case Failed::Reason::PortLost: {
        FleetEntry entry = entryFor(FleetResult::PortLost);
        entry.memory = failure.memory;
        finishWith(entry);
        // finishWith has marked the modem as waiting to be unplugged and started the poll; with
        // the port gone that is undone, and portsChanged brings the next probe. A failed log write
        // may already have stopped the fleet, and that phase must stand.
        onPort_.reset();
        dealtWith_ = false;
        poll_.stop();
        if (phase_ != FleetPhase::Stopped)
            setPhase(FleetPhase::Waiting);
        return;
    }
    case Failed::Reason::Refused:
    case Failed::Reason::NoAnswer:
    case Failed::Reason::KeyUnavailable: break;
    }
    // These three leave the modem marked as dealt with, so the poll does not retry it; its serial
    // stays out of done_, and replugging brings a new attempt.
    FleetEntry entry = entryFor(failure.reason == Failed::Reason::Refused        ? FleetResult::Refused
                                    : failure.reason == Failed::Reason::NoAnswer ? FleetResult::NoAnswer
                                                                                 : FleetResult::KeyUnavailable);
    entry.command = failure.command;
    entry.memory = failure.memory;
    finishWith(entry);
}

bool Fleet::record(const FleetEntry& entry)
{
    entries_.append(entry);
    if (onEntry)
        onEntry(entry);
    QString reason;
    if (log_.append(entry.fields(), reason))
        return true;
    // Set-ups do not go on without a log. The entry stays in entries_ and onEntry has already seen
    // it; false keeps the caller from moving to its next phase.
    stop();
    if (onLogFailed)
        onLogFailed(log_.filePath(), reason);
    return false;
}

void Fleet::finishWith(const FleetEntry& entry)
{
    if (!record(entry))
        return;
    dealtWith_ = true;
    onPort_ = entry.identity.serial;
    setPhase(FleetPhase::Unplug, entry.identity);
    if (!stopping_)
        poll_.start();
}

} // namespace vandrel::link
