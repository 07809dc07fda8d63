#include "link/modem_engine.h"

#include "link/key_redaction.h"
#include "link/network_key.h"
#include "link/text_keys.h"
#include "link/visible_text.h"

#include <QDir>

#include <exception>
#include <utility>

namespace vandrel::link {

namespace {

constexpr QLatin1StringView kEscape("+++");
constexpr QLatin1StringView kLeave("ATCN\r");
constexpr QLatin1StringView kStore("ATWR\r");
constexpr QLatin1StringView kReset("ATFR\r");
constexpr QLatin1StringView kFactory("ATRE\r");

// Replies are compared without their trailing CR, spaces and other controls.
QString withoutTrailingControls(const QString& line)
{
    qsizetype end = line.size();
    while (end > 0 && line.at(end - 1).unicode() <= 32)
        --end;
    return line.left(end);
}

// The Kelvara configuration: 19200 baud, power level 4 (18 dBm), channel C
// without encryption, broadcast to every modem (DL FFFF), guard time 0x100 ms.
constexpr int kKelvaraBaud = int(BaudCode::Baud19200);
constexpr int kKelvaraPower = 4;
constexpr int kKelvaraGuardMs = 0x100;
// What ATRE restores: 9600 baud, channel C, power level 4, guard time 1 s.
constexpr int kFactoryBaud = int(BaudCode::Baud9600);
constexpr int kFactoryPower = 4;
constexpr int kFactoryGuardMs = 0x3E8;

} // namespace

ModemEngine::ModemEngine(SerialPort& port, HandshakeTimer& timer, LinkSystem system, LinkTimings timings)
    : port_(port), timer_(timer), sys_(LinkSystem::completed(std::move(system))), t_(timings),
      exchange_(port, timer, sys_.clockMs, t_)
{
}

// ---- what the engine tells ----------------------------------------------------

void ModemEngine::trace(const char* key, const QStringList& args, const QString& text)
{
    if (onTrace)
        onTrace(TraceLine{key, args, text});
}

void ModemEngine::traceText(const QString& text)
{
    trace(nullptr, {}, text);
}

Activity ModemEngine::activity() const
{
    return Activity{op_.has_value(), searchingAt_, exchange_.waitingForModem()};
}

void ModemEngine::report()
{
    const Activity now = activity();
    if (now == reported_)
        return;
    // Awaited answers are read as they come; while nothing is awaited,
    // radio traffic may gather.
    if (now.busy != reported_.busy)
        port_.setInputGathering(!now.busy);
    reported_ = now;
    if (onActivity)
        onActivity(now);
}

void ModemEngine::endWith(const Outcome& outcome)
{
    op_.reset();
    steps_.clear();
    search_.reset();
    searchingAt_.reset();
    key_.clear();
    // Idle before the outcome is told: what it shows (a question, a box)
    // shows over a window that waits for nothing.
    report();
    if (onOutcome)
        onOutcome(outcome);
    if (stopWhenDone_ && !op_) {
        const auto done = std::exchange(stopWhenDone_, nullptr);
        stop();
        done();
    }
}

void ModemEngine::endWith(Outcome first, Outcome second)
{
    const auto stopping = std::exchange(stopWhenDone_, nullptr);
    endWith(std::move(first));
    stopWhenDone_ = stopping;
    endWith(std::move(second));
}

Failed ModemEngine::failure(Failed::Reason reason, const QString& command) const
{
    Failed f;
    f.operation = op_.value_or(Operation::None);
    f.reason = reason;
    f.comNumber = port_.comNumber();
    f.command = command.isEmpty() ? QString() : shownCommand(command);
    return f;
}

// A command as a message names it: without its CR and without a key.
QString ModemEngine::shownCommand(const QString& command)
{
    const QString shown = withoutTrailingControls(command);
    return shown.startsWith(QLatin1String("ATKY")) ? QStringLiteral("ATKY") : shown;
}

// ---- the modem's lines and the clock --------------------------------------------

void ModemEngine::onLine(const QByteArray& line, bool cut)
{
    if (onTrace) {
        TraceLine shown{nullptr, {}, withoutKeyDigits(deviceText(line), key_), true, cut};
        onTrace(shown);
    }
    exchange_.onLine(withoutTrailingControls(QString::fromLatin1(line)), cut);
    report();
}

void ModemEngine::onTick()
{
    exchange_.onTick();
    report();
}

// ---- the port ------------------------------------------------------------------

bool ModemEngine::openAt(BaudCode rate, int comNumber, bool reopen)
{
    try {
        if (!reopen && port_.isOpen() && port_.comNumber() == comNumber) {
            port_.setBaud(baudRateOf(rate));
        } else {
            if (port_.isOpen())
                port_.close();
            port_.setComNumber(comNumber);
            port_.setBaud(baudRateOf(rate));
            port_.open();
        }
        port_.flushOutBuffer();
        port_.flushInBuffer();
    } catch (const std::exception& e) {
        if (port_.isOpen())
            port_.close();
        connected_ = false;
        rate_ = BaudCode::Baud19200;
        Failed f = failure(Failed::Reason::OpenFailed);
        f.comNumber = comNumber;
        const auto* openError = dynamic_cast<const PortOpenError*>(&e);
        if (openError && openError->failure())
            f.openFailure = *openError->failure();
        else
            f.detail = QString::fromLocal8Bit(e.what());
        endWith(f);
        return false;
    }
    return true;
}

PortScan ModemEngine::scanPorts() const
{
    return link::scanPorts(dataFolder_, sys_, port_.isOpen() ? port_.comNumber() : 0, port_.devicePath());
}

void ModemEngine::portLost(const QString& reason)
{
    if (!port_.isOpen())
        return;
    ModemMemory memory = ModemMemory::Unchanged;
    if (isWriting()) {
        if (stored_)
            memory = ModemMemory::Stored;
        else if (wrSent_)
            memory = ModemMemory::MayHaveStored;
        else if (accepted_)
            memory = ModemMemory::MayHoldChanges;
    }
    Failed f = failure(Failed::Reason::PortLost);
    f.memory = memory;
    f.detail = reason;
    if (memory == ModemMemory::MayHaveStored || memory == ModemMemory::MayHoldChanges)
        mustReset_.insert(port_.comNumber());
    exchange_.abandon();
    port_.close();
    connected_ = false;
    const auto stopping = std::exchange(stopWhenDone_, nullptr);
    endWith(f);
    if (stopping)
        stopping();
    report();
}

void ModemEngine::stop()
{
    abandonRunning();
    stopWhenDone_ = nullptr;
    if (port_.isOpen())
        port_.close();
    connected_ = false;
    report();
}

void ModemEngine::finishAndStop(std::function<void()> done)
{
    // A search or a reset can simply be left: nothing of it changed the
    // modem's settings. So can an operation still waiting to send its "+++".
    const bool leaveNow = !op_ || *op_ == Operation::Find || *op_ == Operation::Reset ||
        (!exchange_.inCommandMode() && !accepted_ && !wrSent_);
    if (leaveNow) {
        stop();
        done();
        return;
    }
    stopWhenDone_ = std::move(done);
}

void ModemEngine::abandonRunning()
{
    if (!op_)
        return;
    if (isWriting() && (accepted_ || wrSent_) && !stored_)
        mustReset_.insert(port_.comNumber());
    exchange_.abandon();
    op_.reset();
    steps_.clear();
    search_.reset();
    searchingAt_.reset();
    key_.clear();
}

// ---- running an operation ------------------------------------------------------

bool ModemEngine::isWriting() const
{
    return op_ == Operation::Write || op_ == Operation::KelvaraPreset || op_ == Operation::FactoryPreset ||
        op_ == Operation::KelvaraRate || op_ == Operation::SetUp;
}

void ModemEngine::start(Operation op, QList<Step> steps)
{
    op_ = op;
    freshDevice_ = op == Operation::SetUp && justPluggedIn_;
    steps_ = std::move(steps);
    values_ = {};
    readBack_ = {};
    identity_ = {};
    accepted_ = stored_ = wrSent_ = false;
    runNext();
    report();
}

ModemEngine::Step ModemEngine::Step::escape(const char* label)
{
    Step step;
    step.kind = Kind::Escape;
    step.text = kEscape;
    step.label = label;
    return step;
}

ModemEngine::Step ModemEngine::Step::search()
{
    Step step;
    step.kind = Kind::Search;
    return step;
}

ModemEngine::Step ModemEngine::Step::command(const QString& text, const char* label)
{
    Step step;
    step.text = text;
    step.label = label;
    return step;
}

ModemEngine::Step ModemEngine::Step::decide()
{
    Step step;
    step.kind = Kind::Decide;
    return step;
}

ModemEngine::Step ModemEngine::Step::queryOf(Parameter p)
{
    Step step = command(queryCommand(p), parameterInfo(p).traceKey);
    step.query = Query::Value;
    step.parameter = p;
    return step;
}

ModemEngine::Step ModemEngine::Step::queryOf(Query what, const char* letters)
{
    Step step = command(QStringLiteral("AT") + QLatin1String(letters) + QLatin1Char('\r'));
    step.query = what;
    return step;
}

QList<ModemEngine::Step> ModemEngine::commandSteps(const QStringList& commands)
{
    QList<Step> steps;
    for (const QString& command : commands)
        steps.append(Step::command(command));
    return steps;
}

void ModemEngine::runNext()
{
    if (!op_)
        return;
    if (steps_.isEmpty()) {
        finished();
        return;
    }
    current_ = steps_.takeFirst();
    const auto answer = [this](AtExchange::Result result, const QString& reply) { answered(result, reply); };
    switch (current_.kind) {
    case Step::Kind::Escape: {
        if (mustFind_.contains(port_.comNumber())) {
            searchCom_ = port_.comNumber();
            searchGuardMs_.reset();
            search_.emplace(rate_, searchGuardMs_, t_);
            nextAttempt();
            break;
        }
        const char* label = current_.label;
        exchange_.escape(
            exchange_.planForFoundModem(),
            [this, label] {
                if (label)
                    trace(label);
                else
                    traceText(kEscape);
            },
            answer);
        break;
    }
    case Step::Kind::Search:
        search_.emplace(rate_, searchGuardMs_, t_, freshDevice_);
        nextAttempt();
        break;
    case Step::Kind::Decide: decided(); break;
    case Step::Kind::Command:
        // Never a command that the modem might pass on to the radio.
        if (!exchange_.inCommandMode()) {
            fail(Failed::Reason::NoAnswer, current_.text);
            return;
        }
        if (current_.label)
            trace(current_.label);
        else if (!current_.text.startsWith(QLatin1String("ATKY")))
            traceText(current_.text);
        if (current_.text == kStore)
            wrSent_ = true;
        exchange_.command(current_.text, current_.query != Step::Query::None, answer);
        break;
    }
}

void ModemEngine::nextAttempt()
{
    const std::optional<RateAttempt> attempt = search_->next();
    if (!attempt) {
        // Closed, so that a second click on the port tries anew.
        searchingAt_.reset();
        rate_ = BaudCode::Baud19200;
        if (port_.isOpen())
            port_.close();
        port_.setBaud(baudRateOf(rate_));
        connected_ = false;
        fail(Failed::Reason::NoModem, {});
        return;
    }
    if (!openAt(attempt->rate, searchCom_, attempt->number > 1))
        return;
    rate_ = attempt->rate;
    // The second Kelvara rate is tried without a word; each rate beyond
    // them is named.
    if (attempt->number == 3)
        trace(keys::OtherRates);
    if (attempt->number >= 3) {
        trace(keys::EnterAtModeAt, {QString::number(baudRateOf(rate_))});
        searchingAt_ = rate_;
    }
    report();
    // Beyond the search of a port click, the "+++" is traced as the other
    // commands of the operation are.
    std::function<void()> sending;
    if (op_ != Operation::Find)
        sending = [this] { traceText(kEscape); };
    exchange_.escape(attempt->plan, sending, [this](AtExchange::Result result, const QString&) {
        if (result != AtExchange::Result::Answered) {
            nextAttempt();
            return;
        }
        searchingAt_.reset();
        connected_ = true;
        mustFind_.remove(searchCom_);
        runNext();
    });
}

void ModemEngine::answered(AtExchange::Result result, const QString& reply)
{
    const Step step = current_;
    if (step.kind == Step::Kind::Escape) {
        if (result == AtExchange::Result::Answered)
            runNext();
        else
            fail(Failed::Reason::NoAnswer, kEscape);
        return;
    }
    if (step.query != Step::Query::None) {
        if (result == AtExchange::Result::NoAnswer) {
            fail(Failed::Reason::NoAnswer, step.text);
            return;
        }
        // "ERROR" to a query: the modem has no such value; the read goes on.
        const bool answered = result == AtExchange::Result::Answered;
        const bool word = answered && reply.size() <= 8; // 32 bits of hexadecimal digits at the most
        const quint64 number = word ? reply.toULongLong(nullptr, 16) : 0;
        switch (step.query) {
        case Step::Query::None: break;
        case Step::Query::Value:
            (step.readBack ? readBack_ : values_)
                .set(step.parameter, answered ? parseValue(step.parameter, reply) : std::nullopt);
            break;
        case Step::Query::SerialHigh: identity_.serial = word ? std::optional(number << 32) : std::nullopt; break;
        case Step::Query::SerialLow:
            if (identity_.serial && word)
                identity_.serial = *identity_.serial | number;
            else
                identity_.serial.reset();
            break;
        case Step::Query::Firmware: identity_.firmware = answered ? reply.toUpper() : QString(); break;
        }
        runNext();
        return;
    }
    if (result == AtExchange::Result::Answered) {
        accepted(step);
        runNext();
        return;
    }
    fail(result == AtExchange::Result::Refused ? Failed::Reason::Refused : Failed::Reason::NoAnswer, step.text);
}

void ModemEngine::accepted(const Step& step)
{
    const int com = port_.comNumber();
    if (step.text == kStore) {
        stored_ = true;
        mustReset_.remove(com);
    } else if (step.text == kReset) {
        // It starts up with what it stored, its guard time and rate among it.
        mustReset_.remove(com);
        mustFind_.insert(com);
        exchange_.forgetModem(com);
        accepted_ = false;
    } else if (step.text != kLeave) {
        accepted_ = true;
    }
}

void ModemEngine::finished()
{
    switch (*op_) {
    case Operation::None:
    case Operation::Find: endWith(Found{port_.comNumber(), rate_}); return;
    case Operation::Read: endWith(ValuesRead{values_, identity_}); return;
    case Operation::Reset: endWith(ResetDone{}); return;
    case Operation::SetUp:
    case Operation::Write:
    case Operation::KelvaraPreset:
    case Operation::FactoryPreset:
    case Operation::KelvaraRate: break;
    }
    // A set-up that found nothing to write with: the key was not to be had.
    if (op_ == Operation::SetUp && keyRefusal_) {
        endWith(*keyRefusal_);
        return;
    }
    const Stored stored{*op_, written_, newRate_.value_or(rate_), newRate_.has_value()};
    if (newGuardMs_)
        exchange_.guardTimeWritten(*newGuardMs_);
    if (newRate_) {
        // The modem runs at its new rate now that it has left command mode.
        rate_ = *newRate_;
        port_.setBaud(baudRateOf(rate_));
        port_.flushOutBuffer();
        port_.flushInBuffer();
    }
    if (op_ == Operation::SetUp)
        endWith(SetUpDone{ValuesRead{values_, identity_}, stored_ ? readBack_ : values_, stored_});
    else
        endWith(stored);
}

void ModemEngine::fail(Failed::Reason reason, const QString& command)
{
    if (isWriting()) {
        failWrite(reason, command);
        return;
    }
    const Failed f = failure(reason, command);
    // The values were read; only leaving command mode did not go through.
    if (op_ == Operation::Read && command == kLeave)
        endWith(ValuesRead{values_, identity_}, f);
    else
        endWith(f);
}

// A write that did not end: what the modem holds is said plainly, and where
// it may hold settings it did not store, it is reset to what it stored, now
// if it surely still listens, else before the next write.
void ModemEngine::failWrite(Failed::Reason reason, const QString& command)
{
    if (stored_) {
        // ATWR was answered: only leaving command mode failed. The modem
        // leaves it by itself after its time-out and then takes its new rate.
        finished();
        return;
    }
    const int com = port_.comNumber();
    const QString shown = shownCommand(command);
    if (command == kStore && reason == Failed::Reason::NoAnswer) {
        mustReset_.insert(com);
        Failed f = failure(reason, command);
        f.memory = ModemMemory::MayHaveStored;
        endWith(f);
        return;
    }
    // A command that was not answered may have been carried out all the same.
    const bool settingCommand = command != kEscape && command != kLeave;
    const bool mayHold = accepted_ || (reason == Failed::Reason::NoAnswer && settingCommand);
    steps_.clear();
    if (!exchange_.surelyInCommandMode()) {
        if (mayHold)
            mustReset_.insert(com);
        Failed f = failure(reason, command);
        f.memory = mayHold ? ModemMemory::MayHoldChanges : ModemMemory::Unchanged;
        endWith(f);
        return;
    }
    // It answered a moment ago: it is listening. With nothing taken it only
    // leaves command mode; else it goes back to what it stored.
    const QString last = mayHold ? kReset : kLeave;
    traceText(last);
    current_ = Step::command(last);
    exchange_.command(last, false, [this, reason, shown, mayHold, com](AtExchange::Result result, const QString&) {
        Failed f = failure(reason);
        f.command = shown;
        if (!mayHold) {
            f.memory = ModemMemory::Unchanged;
        } else if (result == AtExchange::Result::Answered) {
            exchange_.forgetModem(com);
            mustReset_.remove(com);
            mustFind_.insert(com);
            f.memory = ModemMemory::ResetToStored;
        } else {
            mustReset_.insert(com);
            f.memory = ModemMemory::MayHoldChanges;
        }
        endWith(f);
    });
}

// ---- the operations ---------------------------------------------------------------

bool ModemEngine::find(int comNumber, bool sameModem)
{
    if (comNumber < 1 || (sameModem && op_))
        return false;
    // Whatever ran, on this port or another, can get no more answers that
    // count, and no tick of it may act any more.
    abandonRunning();
    connected_ = false;
    searchCom_ = comNumber;
    if (!sameModem)
        exchange_.forgetModem(comNumber);
    searchGuardMs_ = sameModem ? exchange_.guardTime(comNumber) : std::nullopt;
    newRate_.reset();
    newGuardMs_.reset();
    // The click's search is traced; the one after a change of rate is not.
    if (!sameModem)
        trace(keys::EnterAtMode, {}, QStringLiteral("\r"));
    start(Operation::Find, {Step::search(), Step::command(kLeave, keys::ExitAtMode)});
    return true;
}

bool ModemEngine::read(Scope scope)
{
    if (!canStart())
        return false;
    trace(keys::ReadParameters);
    QList<Step> steps{Step::escape(keys::EnterAtMode)};
    if (scope == Scope::Installation)
        steps += queries(false);
    else
        for (Parameter p : kParameters)
            steps.append(Step::queryOf(p));
    steps.append(Step::command(kLeave, keys::ExitAtMode));
    start(Operation::Read, steps);
    return true;
}

// The identity and every value an installation sets; after the store only
// the values, as they are now.
QList<ModemEngine::Step> ModemEngine::queries(bool readBack) const
{
    QList<Step> steps;
    if (!readBack)
        steps += {Step::queryOf(Step::Query::SerialHigh, "SH"), Step::queryOf(Step::Query::SerialLow, "SL"),
                  Step::queryOf(Step::Query::Firmware, "VR")};
    for (Parameter p : kInstallationParameters) {
        Step step = Step::queryOf(p);
        step.readBack = readBack;
        steps.append(step);
    }
    return steps;
}

bool ModemEngine::setUp(int comNumber, Decision decide, bool justPluggedIn, int appearedMsAgo)
{
    if (comNumber < 1 || op_)
        return false;
    abandonRunning();
    connected_ = false;
    searchCom_ = comNumber;
    justPluggedIn_ = justPluggedIn;
    if (justPluggedIn) {
        // Whatever is behind the port now has just been plugged in: nothing
        // is known of it, and it has been powered only since then.
        exchange_.deviceAppeared(comNumber, appearedMsAgo);
        mustReset_.remove(comNumber);
        mustFind_.remove(comNumber);
    } else {
        exchange_.forgetModem(comNumber);
    }
    searchGuardMs_.reset();
    decide_ = std::move(decide);
    written_ = {};
    newRate_.reset();
    newGuardMs_.reset();
    keyRefusal_.reset();
    QList<Step> steps{Step::search()};
    steps += queries(false);
    steps.append(Step::decide());
    start(Operation::SetUp, steps);
    return true;
}

void ModemEngine::decided()
{
    const std::optional<ModemValues> changes = decide_ ? decide_(ValuesRead{values_, identity_}) : std::nullopt;
    if (!op_)
        return;
    QString key;
    const std::optional<QStringList> commands = changes && !changes->empty() ? writeCommands(*changes, key)
                                                                             : std::optional<QStringList>();
    if (!commands) {
        // Nothing to write, or nothing that can be written (no key): the
        // modem only leaves command mode.
        steps_ = {Step::command(kLeave)};
        runNext();
        return;
    }
    key_ = key;
    written_ = *changes;
    if (const auto baud = changes->get(Parameter::Baud); baud && BaudCode(*baud) != rate_)
        newRate_ = BaudCode(*baud);
    if (const auto guard = changes->get(Parameter::GuardTime))
        newGuardMs_ = *guard;
    steps_ = commandSteps(*commands);
    steps_.append(Step::command(kStore));
    steps_ += queries(true);
    steps_.append(Step::command(kLeave));
    runNext();
}

bool ModemEngine::write(const ModemValues& changes)
{
    if (!canStart() || changes.empty())
        return false;
    // The key is looked up before anything is sent: a write that cannot
    // carry it is refused whole.
    QString key;
    const std::optional<QStringList> commands = writeCommands(changes, key);
    if (!commands) {
        if (onOutcome)
            onOutcome(*keyRefusal_);
        return true;
    }
    key_ = key;
    const std::optional<int> baud = changes.get(Parameter::Baud);
    startWrite(Operation::Write, keys::WriteChanges, *commands, changes,
               baud ? std::optional(BaudCode(*baud)) : std::nullopt, changes.get(Parameter::GuardTime));
    return true;
}

// In a fixed order: the power level; the channel, then the encryption (off
// on C, else the channel's key and on); the destination and the guard time;
// the baud code last, which the modem takes up only when it leaves command
// mode, after the store. None, and keyRefusal_ says why, when the channel's
// key cannot be had.
std::optional<QStringList> ModemEngine::writeCommands(const ModemValues& changes, QString& key)
{
    keyRefusal_.reset();
    const std::optional<int> channel = changes.get(Parameter::Channel);
    if (channel && *channel != kChannelC) {
        const QString path = QDir(dataFolder_).filePath(QString::fromLatin1(kNetworkKeyFileName));
        const NetworkKeyLookup lookup = networkKeyForChannel(path, valueText(Parameter::Channel, *channel));
        if (lookup.status != NetworkKeyLookup::Status::Ok) {
            Failed f = failure(Failed::Reason::KeyUnavailable);
            f.operation = op_.value_or(Operation::Write);
            f.keyLookup = lookup;
            f.keyFile = path;
            f.channel = *channel;
            keyRefusal_ = f;
            return std::nullopt;
        }
        key = lookup.key;
    }
    QStringList commands;
    if (const auto power = changes.get(Parameter::Power))
        commands.append(setCommand(Parameter::Power, *power));
    if (channel) {
        commands.append(setCommand(Parameter::Channel, *channel));
        if (*channel == kChannelC) {
            commands.append(setCommand(Parameter::Encryption, 0));
        } else {
            commands.append(QStringLiteral("ATKY") + key + QLatin1Char('\r'));
            commands.append(setCommand(Parameter::Encryption, 1));
        }
    }
    for (Parameter p : {Parameter::Destination, Parameter::GuardTime, Parameter::Baud})
        if (const auto value = changes.get(p))
            commands.append(setCommand(p, *value));
    return commands;
}

bool ModemEngine::applyPreset(Operation preset)
{
    if (!canStart() || (preset != Operation::KelvaraPreset && preset != Operation::FactoryPreset))
        return false;
    ModemValues values;
    values.set(Parameter::Channel, kChannelC);
    if (preset == Operation::KelvaraPreset) {
        values.set(Parameter::Baud, kKelvaraBaud);
        values.set(Parameter::Power, kKelvaraPower);
        startWrite(preset, keys::WriteKelvara,
                   {setCommand(Parameter::Baud, kKelvaraBaud), setCommand(Parameter::Power, kKelvaraPower),
                    setCommand(Parameter::Channel, kChannelC), QStringLiteral("ATEE0\r"), QStringLiteral("ATDLFFFF\r"),
                    QStringLiteral("ATGT%1\r").arg(kKelvaraGuardMs, 0, 16).toUpper()},
                   values, BaudCode(kKelvaraBaud), kKelvaraGuardMs);
    } else {
        values.set(Parameter::Baud, kFactoryBaud);
        values.set(Parameter::Power, kFactoryPower);
        startWrite(preset, keys::FactoryReset, {kFactory}, values, BaudCode(kFactoryBaud), kFactoryGuardMs);
    }
    return true;
}

bool ModemEngine::setKelvaraRate()
{
    if (!canStart())
        return false;
    ModemValues values;
    values.set(Parameter::Baud, kKelvaraBaud);
    startWrite(Operation::KelvaraRate, keys::SetKelvaraRate, {setCommand(Parameter::Baud, kKelvaraBaud)}, values,
               BaudCode(kKelvaraBaud), std::nullopt);
    return true;
}

// The modem is looked for at any rate first: one that may hold settings it
// did not store may have taken a new rate with them when it left command mode.
bool ModemEngine::resetToStored()
{
    if (!canStart())
        return false;
    searchCom_ = port_.comNumber();
    searchGuardMs_ = exchange_.guardTime(searchCom_);
    start(Operation::Reset, {Step::search(), Step::command(kReset)});
    return true;
}

// Stored only at the end: every setting goes out before ATWR, so that all of
// them are stored at once, then ATCN, on which a new rate takes effect.
void ModemEngine::startWrite(Operation op, const char* traceKey, const QStringList& commands,
                             const ModemValues& written, std::optional<BaudCode> newRate, std::optional<int> newGuardMs)
{
    written_ = written;
    newRate_ = newRate;
    newGuardMs_ = newGuardMs;
    searchCom_ = port_.comNumber();
    searchGuardMs_.reset();
    trace(traceKey);
    QList<Step> steps{Step::escape()};
    // A modem that may hold settings of a write that did not end is first
    // reset to what it stored (and found again at its stored rate), so that
    // this ATWR stores nothing the user did not choose.
    if (mustReset_.contains(port_.comNumber()))
        steps += {Step::command(kReset), Step::search()};
    steps += commandSteps(commands);
    steps += commandSteps({kStore, kLeave});
    start(op, steps);
}

} // namespace vandrel::link
