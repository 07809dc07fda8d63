#include "link/modem_link.h"

#include "link/device_access_platform.h"
#include "link/key_redaction.h"
#include "link/network_key.h"
#include "link/port_availability_platform.h"
#include "link/port_map.h"

#include <QDir>
#include <QElapsedTimer>

#include <exception>

namespace vandrel::link {

namespace {

const QString kEscape = QStringLiteral("+++");
const QString kLeave = QStringLiteral("ATCN\r");
const QString kOK = QStringLiteral("OK");
const QString kError = QStringLiteral("ERROR");

// Replies are compared without their trailing CR, spaces and other controls.
QString withoutTrailingControls(const QString& line)
{
    qsizetype end = line.size();
    while (end > 0 && line.at(end - 1).unicode() <= 32)
        --end;
    return line.left(end);
}

// A query's answer: the value in hexadecimal digits.
bool isHexValue(const QString& reply)
{
    if (reply.isEmpty())
        return false;
    for (QChar c : reply)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return false;
    return true;
}

std::optional<int> hexInRange(const std::optional<QString>& value, int low, int high)
{
    if (!value)
        return std::nullopt;
    bool ok = false;
    const int number = value->toInt(&ok, 16);
    if (!ok || number < low || number > high)
        return std::nullopt;
    return number;
}

// How long `bytes` bytes take on the wire at `baud`: 10 bits each (start,
// 8 data, stop), rounded up to whole milliseconds.
qint64 msOnWire(qsizetype bytes, int baud)
{
    return (qint64(bytes) * 10 * 1000 + baud - 1) / std::max(1, baud);
}

// The handshake's rates after the first: the other Kelvara rate, then the
// rates that other programs set (the fast ones first), then the slow ones.
const QList<BaudCode> kSearchOrder = {BaudCode::Baud19200, BaudCode::Baud9600,  BaudCode::Baud115200,
                                      BaudCode::Baud57600, BaudCode::Baud38400, BaudCode::Baud4800,
                                      BaudCode::Baud2400,  BaudCode::Baud1200};

// A command as a message names it: without its CR and without a key.
QString shownCommand(const QString& command)
{
    const QString shown = withoutTrailingControls(command);
    return shown.startsWith(QLatin1String("ATKY")) ? QStringLiteral("ATKY") : shown;
}

} // namespace

LinkSystem LinkSystem::platform()
{
    LinkSystem system;
    system.portAvailable = [](const QString& path) { return platform::portAvailable(path.toStdString()); };
    system.devicePresent = [](const QString& path) {
        const platform::DeviceAccess access = platform::deviceAccess(path.toStdString());
        return !access.known || access.exists;
    };
    system.clockMs = [] {
        static QElapsedTimer clock = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return clock.elapsed();
    };
    return system;
}

namespace {

LinkSystem completed(LinkSystem system)
{
    const LinkSystem platform = LinkSystem::platform();
    if (!system.portAvailable)
        system.portAvailable = platform.portAvailable;
    if (!system.devicePresent)
        system.devicePresent = platform.devicePresent;
    if (!system.clockMs)
        system.clockMs = platform.clockMs;
    return system;
}

} // namespace

ModemLink::ModemLink(SerialPort& port, HandshakeTimer& timer, LinkView& view, LinkGroups groups, LinkSystem system,
                     LinkTimings timings)
    : port_(port), timer_(timer), view_(view), g_(groups), sys_(completed(std::move(system))), t_(timings)
{
}

const QStringList& ModemLink::channelNames()
{
    static const QStringList names = {"C", "D", "E", "F", "10", "11", "12", "13", "14", "15", "16", "17"};
    return names;
}

ModemLink::Activity ModemLink::activity() const
{
    if (step_ == Step::Idle)
        return Activity::Idle;
    switch (sequence_) {
    case Sequence::Read: return Activity::Reading;
    case Sequence::Write:
    case Sequence::Preset:
    case Sequence::KelvaraRate: return Activity::Writing;
    default: return Activity::Handshake;
    }
}

void ModemLink::start()
{
    abandon();
    s_ = LinkState{};
    undo_.reset();
    accepted_ = unstored_ = {};
    inCommandMode_ = false;
    portTimes_.clear();
}

void ModemLink::send(const QString& command)
{
    const QByteArray bytes = command.toLatin1();
    port_.putString(bytes);
    sentAt_ = now();
    // Our side is quiet once the last of these bits has left the wire.
    portTimes_[port_.comNumber()].quietSince = sentAt_ + msOnWire(bytes.size(), port_.baud());
}

void ModemLink::trace(const char* key)
{
    view_.appendTrace(text(key));
}

// ---- port discovery and the port -------------------------------------------

void ModemLink::listPorts()
{
    s_.portList.clear();
    if (port_.isOpen())
        close();
    const QStringList paths = devicePathsForComs(dataFolder_);
    for (int n = 1; n <= kMaxComNumber; ++n) {
        const QString& path = paths.at(n - 1);
        if (!path.isEmpty() && sys_.portAvailable(path))
            s_.portList.append(QString::number(n));
    }
    if (!s_.portList.isEmpty()) {
        g_.COMPorts.setItems(s_.portList);
        g_.COMPorts.setItemIndex(-1);
    }
}

void ModemLink::refreshPorts()
{
    // The open port fails the availability test (we hold it): it is judged
    // by its device instead.
    const int open = port_.isOpen() ? port_.comNumber() : 0;
    QString lost;
    QStringList found;
    const QStringList paths = devicePathsForComs(dataFolder_);
    for (int n = 1; n <= kMaxComNumber; ++n) {
        const QString& path = paths.at(n - 1);
        if (n == open) {
            const QString openDevice = port_.devicePath();
            if (path != openDevice)
                lost = text("IDS_251").arg(n).arg(QDir::toNativeSeparators(openDevice));
            else if (!sys_.devicePresent(path))
                lost = text("IDS_250").arg(QDir::toNativeSeparators(path));
            else
                found.append(QString::number(n));
        } else if (!path.isEmpty() && sys_.portAvailable(path)) {
            found.append(QString::number(n));
        }
    }
    s_.portList = found;
    const QString selected = g_.COMPorts.itemText(g_.COMPorts.itemIndex());
    g_.COMPorts.setItems(found, selected.isEmpty() ? -1 : int(found.indexOf(selected)));
    if (!lost.isEmpty())
        onPortLost(lost);
}

void ModemLink::close()
{
    abandon();
    s_.connected = false;
    inCommandMode_ = false;
    box_.reset();
    if (port_.isOpen())
        port_.close();
    view_.setBusyCursor(false);
}

bool ModemLink::openAt(int baudRate, int comNumber)
{
    if (port_.isOpen())
        port_.close();
    port_.setComNumber(comNumber);
    port_.setBaud(baudRate);
    try {
        port_.open();
        port_.flushOutBuffer();
        port_.flushInBuffer();
    } catch (const std::exception& e) {
        if (port_.isOpen())
            port_.close();
        failedToOpen(comNumber, e);
        return false;
    }
    return true;
}

void ModemLink::failedToOpen(int n, const std::exception& error)
{
    // The port says why in words of the active language where it can.
    const auto* openError = dynamic_cast<const PortOpenError*>(&error);
    const QString reason = openError && openError->failure()
        ? describePortOpenFailure(*openError->failure(), [this](const char* key) { return text(key); })
        : QString::fromLocal8Bit(error.what());
    QString message = text("IDS_97") + QString::number(n);
    if (!reason.isEmpty())
        message += QLatin1Char('\n') + reason;
    box_ = Box{message};
}

void ModemLink::onPortLost(const QString& reason)
{
    if (!port_.isOpen())
        return;
    const int n = port_.comNumber();
    port_.close();
    abandon();
    s_.connected = false;
    inCommandMode_ = false;
    QString message = text("IDS_205").arg(n);
    if (!reason.isEmpty())
        message += QLatin1Char('\n') + reason;
    // So that a click on the same port tries it again.
    box_ = Box{message, false, true};
    settle();
}

// ---- the handshake ---------------------------------------------------------

void ModemLink::connect(int comNumber)
{
    if (comNumber < 1)
        return;
    if (port_.isOpen() && port_.comNumber() == comNumber && step_ == Step::Idle && s_.connected) {
        settle();
        return;
    }
    // Whatever ran, on this port or another, can get no more answers that
    // count, and no tick of it may act any more.
    abandon();
    s_.connected = false;
    inCommandMode_ = false;
    // As on a fresh start, nothing is assumed of the modem there; only our
    // own silence before "+++" still counts.
    portTimes_[comNumber].commandModeUntil = 0;
    startSearch();
    if (openAt(s_.baudRate(), comNumber)) {
        sequence_ = Sequence::Handshake;
        view_.appendTrace(text("IDS_63") + QLatin1Char('\r'));
        escape();
    }
    settle();
}

// "+++" once our side has been quiet for the guard time, and the modem
// has certainly left any command mode we do not know of.
void ModemLink::escape()
{
    const qint64 wait = silenceStillNeeded();
    if (wait > 0) {
        step_ = Step::AwaitingSilence;
        timer_.start(int(wait));
        return;
    }
    sendEscape();
}

qint64 ModemLink::silenceStillNeeded() const
{
    const auto times = portTimes_.value(port_.comNumber());
    const qint64 quietEnough = times.quietSince > 0 ? times.quietSince + t_.guardSilenceMs : 0;
    return std::max(quietEnough, times.commandModeUntil) - now();
}

void ModemLink::sendEscape()
{
    escapeAnswered_ = false;
    if (sequence_ == Sequence::Read)
        trace("IDS_63");
    else if (sequence_ != Sequence::Handshake)
        view_.appendTrace(kEscape);
    send(kEscape);
    // Nothing more goes out until the modem has answered or the wait is over:
    // a byte within the guard time after "+++" would send it on the air.
    if (sequence_ == Sequence::Handshake) {
        step_ = Step::Probing;
        timer_.start(probeMs());
    } else {
        step_ = Step::Escaping;
        timer_.start(t_.escapeAnswerMs);
    }
}

void ModemLink::probeEnded()
{
    if (escapeAnswered_) {
        // Leave command mode; its "OK" starts the read, whose "+++" waits
        // for the guard time after this "ATCN".
        trace("IDS_67");
        send(kLeave);
        step_ = Step::LeavingHandshake;
        timer_.start(t_.answerMs);
    } else if (!untried_.isEmpty()) {
        probeNextRate();
    } else {
        notAValidPort();
    }
}

// The handshake begins at 9600 when a modem was last found or set there,
// else at 19200; the other Kelvara rate follows, then the modem's others.
void ModemLink::startSearch()
{
    s_.baudCode = s_.baudCode == BaudCode::Baud9600 ? BaudCode::Baud9600 : BaudCode::Baud19200;
    untried_ = kSearchOrder;
    untried_.removeOne(s_.baudCode);
    attempt_ = 1;
}

void ModemLink::probeNextRate()
{
    s_.baudCode = untried_.takeFirst();
    ++attempt_;
    if (!openAt(s_.baudRate(), port_.comNumber())) {
        s_.baudCode = BaudCode::Baud19200;
        port_.setBaud(19200);
        step_ = Step::Idle;
        sequence_ = Sequence::None;
        untried_.clear();
        return;
    }
    // The second Kelvara rate is tried without a word, as ever; each rate
    // beyond them is named.
    if (attempt_ == 3)
        trace("IDS_255");
    if (attempt_ >= 3)
        view_.appendTrace(text("IDS_256").arg(s_.baudRate()));
    escape();
}

int ModemLink::probeMs() const
{
    if (s_.baudCode >= BaudCode::Baud9600)
        return t_.handshakeTickMs;
    return int(t_.handshakeTickMs + msOnWire(kEscape.size() + 3, s_.baudRate()));
}

QString ModemLink::searchStatus() const
{
    const bool searching = sequence_ == Sequence::Handshake && attempt_ >= 3 &&
        (step_ == Step::Probing || step_ == Step::AwaitingSilence);
    return searching ? text("IDS_257").arg(s_.baudRate()) : QString();
}

void ModemLink::notAValidPort()
{
    step_ = Step::Idle;
    sequence_ = Sequence::None;
    s_.baudCode = BaudCode::Baud19200;
    // Closed, so that a second click on it tries again.
    port_.close();
    port_.setBaud(19200);
    box_ = Box{text("IDS_86"), true, true};
}

// The modem answered at a rate that Kelvara cannot use. It is out of command
// mode again, so the question may take the user as long as it likes.
void ModemLink::offerKelvaraRate()
{
    step_ = Step::Idle;
    sequence_ = Sequence::None;
    box_ = Box{text("IDS_258").arg(QString::number(port_.comNumber()), s_.baudText())};
    box_->offerKelvaraRate = true;
}

void ModemLink::askToSetKelvaraRate(const QString& question)
{
    const quint64 abandoned = abandoned_;
    const bool yes = view_.askYesNo(question);
    // While the box was open the port may have gone, or the window closed.
    if (abandoned_ != abandoned || !canStart())
        return;
    if (yes)
        setKelvaraRate();
    else
        startRead();
    settle();
}

// Stored, so that the modem stays at 19200 baud; then it is found again
// there and read back, as after any change of its rate.
void ModemLink::setKelvaraRate()
{
    undo_.reset();
    writeBaudCode_ = BaudCode::Baud19200;
    startWrite(Sequence::KelvaraRate, {kEscape, QStringLiteral("ATBD4\r"), QStringLiteral("ATWR\r"), kLeave},
               "IDS_259");
}

// ---- the modem's lines ------------------------------------------------------

void ModemLink::onLine(const QByteArray& line)
{
    view_.appendTrace(withoutKeyDigits(QString::fromLocal8Bit(line), keyInUse_));
    const QString reply = withoutTrailingControls(QString::fromLatin1(line));
    switch (step_) {
    case Step::Probing:
        if (reply == kOK && !escapeAnswered_) {
            escapeAnswered_ = true;
            inCommandMode_ = true;
            lastValidCommandAt_ = sentAt_;
            s_.connected = true;
        }
        break;
    case Step::LeavingHandshake:
        if (reply == kOK) {
            inCommandMode_ = false;
            if (positionOf(s_.baudCode) < 0)
                offerKelvaraRate();
            else
                startRead();
        }
        break;
    case Step::Escaping:
        if (reply == kOK) {
            inCommandMode_ = true;
            lastValidCommandAt_ = sentAt_;
            sendNext();
        }
        break;
    case Step::Commanding: answered(reply); break;
    case Step::Leaving:
        if (reply == kOK) {
            lastValidCommandAt_ = sentAt_;
            if (!leave_.isEmpty()) {
                sendLeave();
                break;
            }
            inCommandMode_ = false;
            failed();
        } else if (reply == kError) {
            commandModeMayLast(lastValidCommandAt_ + t_.commandModeMs);
            failed();
        }
        break;
    case Step::Idle:
    case Step::AwaitingSilence:
        // An "OK" nobody waits for is a late answer: the modem is in command
        // mode and stays there until its own time-out, unless told otherwise.
        if (reply == kOK)
            commandModeMayLast(now() + t_.commandModeMs);
        break;
    }
    settle();
}

void ModemLink::commandModeMayLast(qint64 until)
{
    inCommandMode_ = false;
    auto& times = portTimes_[port_.comNumber()];
    times.commandModeUntil = std::max(times.commandModeUntil, until);
}

bool ModemLink::inValidCommandMode() const
{
    // The command must reach the modem well before its own time-out.
    return inCommandMode_ && now() - lastValidCommandAt_ < t_.commandModeMs - t_.answerMs;
}

void ModemLink::answered(const QString& reply)
{
    const Command& command = *current_;
    if (command.valueAnswer) {
        // A query cannot be refused in a way that matters: no value, and on.
        if (reply == kError) {
            showValue(command.text, std::nullopt);
        } else if (isHexValue(reply)) {
            lastValidCommandAt_ = sentAt_;
            showValue(command.text, reply);
        } else {
            return;
        }
        sendNext();
        return;
    }
    if (reply == kError) {
        refused();
    } else if (reply == kOK) {
        lastValidCommandAt_ = sentAt_;
        noteAccepted(command.text);
        if (command.text == kLeave)
            inCommandMode_ = false;
        sendNext();
    }
    // Any other line (radio data that was under way, an empty line) is only traced.
}

void ModemLink::onTick()
{
    timer_.setEnabled(false);
    switch (step_) {
    case Step::Idle: break;
    case Step::AwaitingSilence: escape(); break;
    case Step::Probing: probeEnded(); break;
    case Step::LeavingHandshake: timedOut(kLeave); break;
    case Step::Escaping:
        // The modem may take "+++" yet and answer late; until its own
        // time-out after that it would hear the next "+++" as a command.
        commandModeMayLast(now() + t_.commandModeMs);
        timedOut(kEscape);
        break;
    case Step::Commanding: timedOut(current_->text); break;
    case Step::Leaving:
        commandModeMayLast(lastValidCommandAt_ + t_.commandModeMs);
        failed();
        break;
    }
    settle();
}

// ---- reading -----------------------------------------------------------------

void ModemLink::read()
{
    if (!canStart())
        return;
    startRead();
    settle();
}

bool ModemLink::canStart() const
{
    return step_ == Step::Idle && s_.connected && port_.isOpen();
}

void ModemLink::startRead()
{
    sequence_ = Sequence::Read;
    queue_ = {Command{QStringLiteral("ATBD\r"), true, "IDS_64"}, Command{QStringLiteral("ATCH\r"), true, "IDS_65"},
              Command{QStringLiteral("ATPL\r"), true, "IDS_66"}, Command{kLeave, false, "IDS_67"}};
    trace("IDS_62");
    escape();
}

void ModemLink::select(RadioGroupModel& group, int position)
{
    // The group's click comes back to the link as the user's choice; this
    // is the modem's value, no choice.
    selecting_ = true;
    group.setItemIndex(position);
    selecting_ = false;
}

void ModemLink::showValue(const QString& command, const std::optional<QString>& value)
{
    if (command.startsWith(QLatin1String("ATBD"))) {
        const auto code = hexInRange(value, 0, 7);
        if (code) {
            s_.baudCode = BaudCode(*code);
            if (s_.newBaudCode == s_.baudCode)
                s_.newBaudCode.reset();
        }
        // A rate that the group does not offer shows as none chosen.
        select(g_.BaudRates, code ? positionOf(BaudCode(*code)) : -1);
    } else if (command.startsWith(QLatin1String("ATCH"))) {
        int index = -1;
        if (value)
            for (int i = 0; i < channelNames().size(); ++i)
                if (channelNames().at(i).compare(*value, Qt::CaseInsensitive) == 0)
                    index = i;
        if (index >= 0) {
            s_.channel = index;
            if (s_.newChannel == s_.channel)
                s_.newChannel.reset();
        }
        select(g_.Channels, index);
    } else if (command.startsWith(QLatin1String("ATPL"))) {
        const auto level = hexInRange(value, 0, 4);
        if (level) {
            s_.powerLevel = level;
            if (s_.newPowerLevel == s_.powerLevel)
                s_.newPowerLevel.reset();
        }
        select(g_.PowerLevels, level ? *level : -1);
    }
}

// ---- the commands of a read or write ------------------------------------------

void ModemLink::sendNext()
{
    if (queue_.isEmpty()) {
        current_.reset();
        finished();
        return;
    }
    current_ = queue_.takeFirst();
    if (!inValidCommandMode()) {
        // Never a command that the modem might pass on to the radio.
        timedOut(current_->text);
        return;
    }
    if (current_->label)
        trace(current_->label);
    else if (!current_->text.startsWith(QLatin1String("ATKY")))
        view_.appendTrace(current_->text);
    send(current_->text);
    step_ = Step::Commanding;
    timer_.start(t_.answerMs);
}

void ModemLink::finished()
{
    timer_.setEnabled(false);
    step_ = Step::Idle;
    keyInUse_.clear();
    if (sequence_ == Sequence::Write || sequence_ == Sequence::Preset || sequence_ == Sequence::KelvaraRate)
        endWriting();
    else
        sequence_ = Sequence::None;
}

// The message of a refused or unanswered command, worded for what ran.
QString ModemLink::failureText(bool refusal, const QString& command) const
{
    const QString shown = shownCommand(command);
    switch (sequence_) {
    case Sequence::Read: return text(refusal ? "IDS_218" : "IDS_217").arg(shown);
    case Sequence::Preset: return text(refusal ? "IDS_219" : "IDS_220").arg(shown);
    case Sequence::KelvaraRate: return text(refusal ? "IDS_260" : "IDS_261").arg(shown, s_.baudText());
    case Sequence::Write: return text(refusal ? "IDS_204" : "IDS_216").arg(shown);
    default: return text(refusal ? "IDS_204" : "IDS_217").arg(shown);
    }
}

void ModemLink::refused()
{
    const QString message = failureText(true, current_->text);
    if (current_->text == kLeave) {
        // It stays in command mode until its own time-out.
        commandModeMayLast(lastValidCommandAt_ + t_.commandModeMs);
        failure_ = message;
        failed();
        return;
    }
    leaveAfterFailure(message);
}

void ModemLink::timedOut(const QString& command)
{
    const QString message = failureText(false, command);
    if (command == kLeave) {
        commandModeMayLast(lastValidCommandAt_ + t_.commandModeMs);
        failure_ = message;
        failed();
        return;
    }
    leaveAfterFailure(message);
}

// The modem is left in transparent mode, so that the next command finds it;
// at the rate we talk to it at, should the write have changed its baud code.
void ModemLink::leaveAfterFailure(const QString& message)
{
    failure_ = message;
    queue_.clear();
    if (!inValidCommandMode()) {
        failed();
        return;
    }
    leave_.clear();
    if (baudAccepted_)
        leave_.append(QStringLiteral("ATBD%1\r").arg(int(s_.baudCode)));
    leave_.append(kLeave);
    trace("IDS_67");
    sendLeave();
}

void ModemLink::sendLeave()
{
    const QString command = leave_.takeFirst();
    if (sequence_ != Sequence::Read)
        view_.appendTrace(command);
    send(command);
    step_ = Step::Leaving;
    timer_.start(t_.answerMs);
}

void ModemLink::failed()
{
    const QString message = std::exchange(failure_, QString());
    abandon();
    if (!message.isEmpty())
        box_ = Box{message};
}

void ModemLink::abandon()
{
    ++abandoned_;
    timer_.setEnabled(false);
    if (sequence_ == Sequence::Write || sequence_ == Sequence::Preset || sequence_ == Sequence::KelvaraRate)
        restoreBeforeWrite();
    step_ = Step::Idle;
    sequence_ = Sequence::None;
    queue_.clear();
    leave_.clear();
    current_.reset();
    keyInUse_.clear();
    failure_.clear();
}

void ModemLink::settle()
{
    const bool ready = s_.connected && step_ == Step::Idle && port_.isOpen();
    // Awaited answers are read as they come; radio traffic may gather.
    port_.setInputGathering(step_ == Step::Idle);
    view_.setBusyCursor(step_ != Step::Idle);
    view_.setMenu(ready, ready && s_.changePending(), ready);
    view_.showSearch(searchStatus());
    // Boxes last: their event loop may deliver lines and ticks, which then
    // find the link settled.
    if (!box_)
        return;
    const Box box = *std::exchange(box_, std::nullopt);
    if (box.offerKelvaraRate)
        askToSetKelvaraRate(box.message);
    else if (box.atPointer)
        view_.showInfoAtPointer(box.message);
    else
        view_.showError(box.message);
    if (box.clearPortChoice && step_ == Step::Idle && !port_.isOpen())
        g_.COMPorts.setItemIndex(-1);
}

// ---- editing ---------------------------------------------------------------------

void ModemLink::chooseBaud(int position)
{
    const auto code = baudCodeAt(position);
    if (selecting_ || !code)
        return;
    s_.newBaudCode = *code == s_.baudCode ? std::nullopt : code;
    settle();
}

void ModemLink::choosePower(int position)
{
    if (selecting_ || position < 0 || position > 4)
        return;
    s_.newPowerLevel = s_.powerLevel == position ? std::nullopt : std::optional(position);
    settle();
}

void ModemLink::chooseChannel(int position)
{
    if (selecting_ || position < 0 || position >= channelNames().size())
        return;
    s_.newChannel = s_.channel == position ? std::nullopt : std::optional(position);
    settle();
}

// ---- writing -----------------------------------------------------------------------

void ModemLink::save()
{
    if (!canStart())
        return;
    // Settings that a write which did not end left changed in the modem's
    // working memory would be stored by this write's ATWR too: unless this
    // write changes them anyway, it sets them back to the current values.
    const bool restatePower = unstored_.power && !s_.newPowerLevel && s_.powerLevel;
    const bool restateChannel = unstored_.channel && !s_.newChannel && s_.channel;
    const std::optional<int> channel = s_.newChannel ? s_.newChannel : restateChannel ? s_.channel : std::nullopt;

    // The key is looked up before anything changes: a write that cannot carry
    // it is refused whole, with the changes still pending.
    QString key;
    if (channel && *channel != 0) {
        const QString name = channelNames().at(*channel);
        const QString path = QDir(dataFolder_).filePath(QString::fromLatin1(kNetworkKeyFileName));
        const NetworkKeyLookup lookup = networkKeyForChannel(path, name);
        if (lookup.status != NetworkKeyLookup::Status::Ok) {
            box_ = Box{networkKeyRefusal(lookup, path, name, [this](const char* k) { return text(k); })};
            settle();
            return;
        }
        key = lookup.key;
    }

    rememberBeforeWrite();
    QStringList commands{kEscape};
    if (const auto level = s_.newPowerLevel ? s_.newPowerLevel : restatePower ? s_.powerLevel : std::nullopt)
        commands.append(QStringLiteral("ATPL%1\r").arg(*level));
    if (s_.newPowerLevel) {
        s_.powerLevel = s_.newPowerLevel;
        s_.newPowerLevel.reset();
    }
    if (channel)
        appendChannel(commands, *channel, key);
    if (s_.newChannel) {
        s_.channel = s_.newChannel;
        s_.newChannel.reset();
    }
    writeBaudCode_ = s_.newBaudCode;
    if (writeBaudCode_)
        commands.append(QStringLiteral("ATBD%1\r").arg(int(*writeBaudCode_)));
    commands.append(QStringLiteral("ATWR\r"));
    commands.append(kLeave);
    keyInUse_ = key;
    startWrite(Sequence::Write, commands, "IDS_93");
    settle();
}

// The channel, then the encryption: off on C, else the channel's key and on.
// The command carries the channel's own text, whatever the group shows.
void ModemLink::appendChannel(QStringList& commands, int channel, const QString& key)
{
    commands.append(QStringLiteral("ATCH%1\r").arg(channelNames().at(channel)));
    if (channel == 0) {
        commands.append(QStringLiteral("ATEE0\r"));
    } else {
        commands.append(QStringLiteral("ATKY") + key + QLatin1Char('\r'));
        commands.append(QStringLiteral("ATEE1\r"));
    }
}

void ModemLink::applyKelvaraPreset()
{
    startPreset(BaudCode::Baud19200,
                {kEscape, "ATBD4\r", "ATPL4\r", "ATCHC\r", "ATEE0\r", "ATDLFFFF\r", "ATGT100\r", "ATWR\r", kLeave},
                "IDS_74");
}

void ModemLink::applyFactoryPreset()
{
    startPreset(BaudCode::Baud9600, {kEscape, "ATRE\r", "ATWR\r", kLeave}, "IDS_75");
}

void ModemLink::startPreset(BaudCode code, const QStringList& commands, const char* traceKey)
{
    if (!canStart())
        return;
    // A preset always ends with the handshake at its baud rate.
    rememberBeforeWrite();
    s_.newBaudCode = code;
    writeBaudCode_ = code;
    startWrite(Sequence::Preset, commands, traceKey);
    settle();
}

void ModemLink::startWrite(Sequence kind, const QStringList& commands, const char* traceKey)
{
    accepted_ = {};
    baudAccepted_ = false;
    sequence_ = kind;
    queue_.clear();
    // "+++" is the escape, sent on its own; the rest wait for "OK" each.
    for (const QString& command : commands.mid(1))
        queue_.append(Command{command, false, nullptr});
    trace(traceKey);
    escape();
}

void ModemLink::endWriting()
{
    // Setting the rate alone writes none of the user's changes: they stay.
    const bool keepPending = sequence_ == Sequence::KelvaraRate;
    sequence_ = Sequence::None;
    undo_.reset();
    // ATWR stored all of it.
    accepted_ = {};
    unstored_ = {};
    const bool baudChanged = writeBaudCode_.has_value();
    if (baudChanged)
        s_.baudCode = *std::exchange(writeBaudCode_, std::nullopt);
    if (!keepPending) {
        s_.newBaudCode.reset();
        s_.newChannel.reset();
        s_.newPowerLevel.reset();
    }
    if (baudChanged) {
        // Find the modem again at its new rate (and, failing that, at any);
        // the handshake then leaves command mode and reads the modem back.
        // Its "+++" waits for the guard time after the "ATCN" that ended the
        // write.
        port_.setBaud(s_.baudRate());
        port_.flushOutBuffer();
        port_.flushInBuffer();
        sequence_ = Sequence::Handshake;
        startSearch();
        escape();
    }
}

void ModemLink::rememberBeforeWrite()
{
    undo_ = WriteUndo{s_.powerLevel, s_.newPowerLevel, s_.channel, s_.newChannel, s_.newBaudCode};
}

void ModemLink::noteAccepted(const QString& command)
{
    if (command.startsWith(QLatin1String("ATBD")) || command.startsWith(QLatin1String("ATRE")))
        baudAccepted_ = true;
    if (command.startsWith(QLatin1String("ATPL")))
        accepted_.power = true;
    else if (command.startsWith(QLatin1String("ATCH")) || command.startsWith(QLatin1String("ATKY")) ||
             command.startsWith(QLatin1String("ATEE")))
        accepted_.channel = true;
    else if (command.startsWith(QLatin1String("ATRE")))
        accepted_ = Unstored{true, true};
}

void ModemLink::restoreBeforeWrite()
{
    // The modem keeps what it accepted of the write in its working memory.
    unstored_ = unstored_ | accepted_;
    accepted_ = {};
    if (undo_) {
        s_.powerLevel = undo_->powerLevel;
        s_.newPowerLevel = undo_->newPowerLevel;
        s_.channel = undo_->channel;
        s_.newChannel = undo_->newChannel;
        s_.newBaudCode = undo_->newBaudCode;
        undo_.reset();
    }
    writeBaudCode_.reset();
}

} // namespace vandrel::link
