#include "link/modem_link.h"

#include "link/network_key.h"
#include "link/port_availability_platform.h"
#include "link/port_map.h"

#include <QDir>
#include <QElapsedTimer>

#include <chrono>
#include <exception>
#include <thread>

namespace vandrel::link {

namespace {

const QString kPlus = QStringLiteral("+++");
const QString kOK = QStringLiteral("OK");

// Replies are compared without their trailing CR, spaces and other controls.
QString withoutTrailingControls(const QString& line)
{
    qsizetype end = line.size();
    while (end > 0 && line.at(end - 1).unicode() <= 32)
        --end;
    return line.left(end);
}

// The trace label that goes before each command of a read.
const char* readLabel(const QString& command)
{
    if (command == QLatin1String("+++"))
        return "IDS_63";
    if (command == QLatin1String("ATBD\r"))
        return "IDS_64";
    if (command == QLatin1String("ATCH\r"))
        return "IDS_65";
    if (command == QLatin1String("ATPL\r"))
        return "IDS_66";
    return "IDS_67";
}

// A modem value read as a decimal number, when it is one within [low, high].
std::optional<int> decimalInRange(const QString& text, int low, int high)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

} // namespace

ModemLink::ModemLink(SerialPort& port, HandshakeTimer& timer, LinkView& view, LinkGroups groups)
    : port_(port), timer_(timer), view_(view), g_(groups)
{
    portAvailable = [](const QString& path) { return platform::portAvailable(path.toStdString()); };
    clockMs = [] {
        static QElapsedTimer clock = [] { QElapsedTimer t; t.start(); return t; }();
        return clock.elapsed();
    };
    port_.onData = [this](const QByteArray& bytes) { receiveBytes(bytes); };
    port_.onError = [this](const QString& reason) { portFailed(reason); };
    port_.onInputFlushed = [this] { framer_.reset(); };
    timer_.OnTimer = [this] { guarded("TestingTimer", [this] { TestingTimerTimer(); }); };
    g_.COMPorts.OnClick = [this] { guarded("COMPorts", [this] { COMPortsClick(); }); };
    g_.BaudRates.OnClick = [this] { guarded("BaudRates", [this] { BaudRatesClick(); }); };
    g_.PowerLevels.OnClick = [this] { guarded("PowerLevels", [this] { PowerLevelsClick(); }); };
    g_.Channels.OnClick = [this] { guarded("Channels", [this] { ChannelsClick(); }); };
}

const QStringList& ModemLink::channelNames()
{
    static const QStringList names = {"C", "D", "E", "F", "10", "11", "12", "13", "14", "15", "16", "17"};
    return names;
}

void ModemLink::guarded(const char* event, const std::function<void()>& body)
{
    if (!reportError)
        return body();
    try {
        body();
    } catch (...) {
        reportError(event);
    }
}

void ModemLink::send(const QString& command)
{
    lastSent_ = command;
    port_.putString(command.toLatin1());
}

void ModemLink::trace(const char* key)
{
    view_.appendTrace(view_.text(key));
}

// ---- port discovery -------------------------------------------------------

void ModemLink::GetPorts()
{
    s_.PortList.clear();
    if (port_.isOpen()) {
        port_.close();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (int n = 1; n <= kMaxComNumber; ++n) {
        const QString path = devicePathForCom(n, dataFolder_);
        if (!path.isEmpty() && portAvailable(path))
            s_.PortList.append(QString::number(n));
    }
    if (!s_.PortList.isEmpty()) {
        g_.COMPorts.setItems(s_.PortList);
        g_.COMPorts.setItemIndex(-1);
    }
}

void ModemLink::closePort()
{
    timer_.setEnabled(false);
    if (port_.isOpen())
        port_.close();
}

// ---- handshake ------------------------------------------------------------

void ModemLink::COMPortsClick()
{
    const int index = g_.COMPorts.itemIndex();
    if (index < 0)
        return;
    bool ok = false;
    const int n = g_.COMPorts.itemText(index).toInt(&ok, 10);
    if (!ok)
        return;

    if (n != port_.comNumber()) {
        if (port_.isOpen())
            port_.close();
        // Whatever ran on the old port can get no more answers, and its modem
        // is no longer the one the toolbar would talk to.
        abandonSequences();
        s_.Connected = false;
        port_.setComNumber(n);
        port_.setBaud(s_.BaudRate);
    }
    if (port_.isOpen()) {
        SetMenu();
        return;
    }

    try {
        port_.open();
        port_.flushOutBuffer();
        port_.flushInBuffer();
        abandonSequences();
        s_.Connected = false;
        s_.AwaitingOK = true;
        view_.setBusyCursor(true);
        s_.Reply.clear();
        view_.appendTrace(view_.text("IDS_63") + QLatin1Char('\r'));
        send(kPlus);
        timer_.setEnabled(true);
    } catch (const std::exception& e) {
        failedToOpen(n, e);
    }
    SetMenu();
}

void ModemLink::failedToOpen(int n, const std::exception& error)
{
    // The port says why in words of the active language where it can.
    const auto* openError = dynamic_cast<const PortOpenError*>(&error);
    const QString reason = openError && openError->failure()
        ? describePortOpenFailure(*openError->failure(), [this](const char* key) { return view_.text(key); })
        : QString::fromLocal8Bit(error.what());
    QString message = view_.text("IDS_97") + QString::number(n);
    if (!reason.isEmpty())
        message += QLatin1Char('\n') + reason;
    view_.showError(message);
}

void ModemLink::TestingTimerTimer()
{
    timer_.setEnabled(false);
    if (s_.ReadAfterExit) {
        s_.ReadAfterExit = false;
        ReadParameters();
    } else if (s_.Connected) {
        s_.Reply.clear();
        SetMenu();
        trace("IDS_67");
        send(QStringLiteral("ATCN\r"));
        s_.ReadAfterExit = true;
        timer_.setEnabled(true);
    } else if (s_.BaudRate == 19200) {
        ReTest();
    } else {
        view_.setBusyCursor(false);
        setRate(4);
        if (port_.isOpen())
            port_.setBaud(19200);
        view_.showInfoAtPointer(view_.text("IDS_86"));
        g_.COMPorts.setItemIndex(-1);
    }
}

void ModemLink::setRate(int baudCode)
{
    s_.BaudCode = baudCode;
    if (baudCode == 3 || baudCode == 4) {
        s_.BaudRate = baudCode == 3 ? 9600 : 19200;
        s_.BaudText = QString::number(s_.BaudRate);
    }
}

void ModemLink::ReTest()
{
    setRate(3);
    if (port_.isOpen())
        port_.close();
    port_.setBaud(9600);
    try {
        port_.open();
    } catch (const std::exception& e) {
        // Leave the link idle, as after a handshake that found no modem.
        s_.AwaitingOK = false;
        setRate(4);
        port_.setBaud(19200);
        view_.setBusyCursor(false);
        failedToOpen(port_.comNumber(), e);
        return;
    }
    probe();
}

void ModemLink::probe()
{
    port_.flushOutBuffer();
    port_.flushInBuffer();
    s_.AwaitingOK = true;
    s_.Reply.clear();
    send(kPlus);
    timer_.setEnabled(true);
}

void ModemLink::portFailed(const QString& reason)
{
    if (!port_.isOpen())
        return;
    port_.close();
    timer_.setEnabled(false);
    abandonSequences();
    s_.AwaitingOK = false;
    s_.ReadAfterExit = false;
    s_.Connected = false;
    SetMenu();
    view_.setBusyCursor(false);
    // So that a click on the same port tries it again.
    g_.COMPorts.setItemIndex(-1);
    QString message = view_.text("IDS_205").arg(port_.comNumber());
    if (!reason.isEmpty())
        message += QLatin1Char('\n') + reason;
    view_.showError(message);
}

// ---- replies --------------------------------------------------------------

void ModemLink::receiveBytes(const QByteArray& bytes)
{
    // A handler may open a message box whose event loop delivers more bytes;
    // those wait until the line in hand is done, so lines stay in order and
    // no two handlers run at once.
    backlog_.append(bytes);
    if (delivering_)
        return;
    delivering_ = true;
    while (!backlog_.isEmpty()) {
        const QByteArray chunk = std::exchange(backlog_, QByteArray());
        for (const QByteArray& line : framer_.feed(chunk, clockMs()))
            guarded("ApdDataPacket1", [&] { ApdDataPacket1StringPacket(line); });
    }
    delivering_ = false;
}

void ModemLink::ApdDataPacket1StringPacket(const QByteArray& data)
{
    view_.appendTrace(QString::fromLocal8Bit(data));
    s_.Reply = withoutTrailingControls(QString::fromLatin1(data));

    if (s_.AwaitingOK && s_.Reply == kOK) {
        s_.Connected = true;
        s_.AwaitingOK = false;
    }
    if (s_.Reading && !s_.StepQueue.isEmpty()) {
        const QString step = s_.StepQueue.takeFirst();
        if (step == QLatin1String("ReadParams"))
            ReadParams();
        else if (step == QLatin1String("ShowBaud"))
            ShowBaud();
        else if (step == QLatin1String("ShowChannel"))
            ShowChannel();
        else if (step == QLatin1String("ShowPower"))
            ShowPower();
        else if (step == QLatin1String("EndReading"))
            EndReading();
    }
    if (s_.Writing) {
        if (s_.Reply == kOK) {
            noteAccepted(lastSent_);
            WriteParams();
        } else {
            writeRefused();
        }
    }
}

// ---- reading --------------------------------------------------------------

void ModemLink::ReadParameters()
{
    abandonSequences();
    s_.CommandQueue = {kPlus, "ATBD\r", "ATCH\r", "ATPL\r", "ATCN\r"};
    s_.StepQueue = {"ReadParams", "ShowBaud", "ShowChannel", "ShowPower", "EndReading"};
    trace("IDS_62");
    s_.Reading = true;
    s_.Reply.clear();
    sendNextReadCommand();
}

void ModemLink::sendNextReadCommand()
{
    if (s_.CommandQueue.isEmpty())
        return;
    const QString command = s_.CommandQueue.takeFirst();
    trace(readLabel(command));
    send(command);
}

void ModemLink::ReadParams()
{
    s_.Reply.clear();
    sendNextReadCommand();
}

void ModemLink::ShowBaud()
{
    // Only the codes the group shows select an item; anything else (an
    // error line, noise, a rate we do not offer) selects none.
    const auto code = decimalInRange(s_.Reply, 3, 4);
    g_.BaudRates.setItemIndex(code ? *code - 3 : -1);
    sendNextReadCommand();
}

void ModemLink::ShowChannel()
{
    int index = -1;
    for (int i = 0; i < g_.Channels.count(); ++i) {
        if (g_.Channels.itemText(i).compare(s_.Reply, Qt::CaseInsensitive) == 0) {
            index = i;
            break;
        }
    }
    g_.Channels.setItemIndex(index);
    sendNextReadCommand();
}

void ModemLink::ShowPower()
{
    const auto level = decimalInRange(s_.Reply, 0, 4);
    g_.PowerLevels.setItemIndex(level ? *level : -1);
    sendNextReadCommand();
}

void ModemLink::EndReading()
{
    s_.Reading = false;
    view_.setBusyCursor(false);
}

// ---- editing --------------------------------------------------------------

void ModemLink::BaudRatesClick()
{
    const int p = g_.BaudRates.itemIndex();
    if (p < 0)
        return;
    if (s_.Reading) {
        s_.BaudCode = p + 3;
        s_.BaudText = g_.BaudRates.itemText(p);
        s_.BaudRate = s_.BaudText.toInt();
        return;
    }
    s_.NewBaudCode = p + 3 == s_.BaudCode ? -1 : p + 3;
    SetMenu();
}

void ModemLink::PowerLevelsClick()
{
    const int p = g_.PowerLevels.itemIndex();
    if (p < 0)
        return;
    if (s_.Reading) {
        s_.PowerLevel = p;
        return;
    }
    s_.NewPowerLevel = p == s_.PowerLevel ? -1 : p;
    SetMenu();
}

void ModemLink::ChannelsClick()
{
    const int p = g_.Channels.itemIndex();
    if (p < 0)
        return;
    const QString text = g_.Channels.itemText(p);
    if (s_.Reading) {
        s_.Channel = text;
        return;
    }
    if (text != s_.Channel) {
        s_.NewChannel = text;
        s_.NewChannelIndex = p;
    } else {
        s_.NewChannel.clear();
    }
    SetMenu();
}

void ModemLink::SetMenu()
{
    const bool pending = !s_.NewChannel.isEmpty() || s_.NewPowerLevel >= 0 || s_.NewBaudCode >= 0;
    view_.setMenu(s_.Connected, s_.Connected && pending, s_.Connected);
}

// ---- writing --------------------------------------------------------------

void ModemLink::WriteSelectedParameters()
{
    // Settings that a write which did not end left changed in the modem's
    // working memory would be stored by this write's ATWR too: unless this
    // write changes them anyway, it sets them back to the current values.
    const Unstored unstored = s_.Writing ? unstored_ | accepted_ : unstored_;
    const bool restatePower = unstored.power && s_.NewPowerLevel < 0 && s_.PowerLevel >= 0;
    const bool restateChannel = unstored.channel && s_.NewChannel.isEmpty() && !s_.Channel.isEmpty();
    // The channel this write sets, as the Channels group names it.
    QString channel;
    if (!s_.NewChannel.isEmpty())
        channel = channelNames().value(s_.NewChannelIndex, s_.NewChannel);
    else if (restateChannel)
        channel = s_.Channel;

    // The key is looked up before anything changes: a write that cannot carry
    // it is refused whole, with the changes still pending.
    QString key;
    if (!channel.isEmpty() && channel != QLatin1String("C")) {
        const QString path = QDir(dataFolder_).filePath(QString::fromLatin1(kNetworkKeyFileName));
        const NetworkKeyLookup lookup = networkKeyForChannel(path, channel);
        if (lookup.status != NetworkKeyLookup::Status::Ok) {
            view_.showError(networkKeyRefusal(lookup, path, channel, [this](const char* k) { return view_.text(k); }));
            return;
        }
        key = lookup.key;
    }

    abandonSequences();
    rememberBeforeWrite();
    QStringList commands{kPlus};
    if (s_.NewPowerLevel >= 0) {
        commands.append(QStringLiteral("ATPL%1\r").arg(s_.NewPowerLevel));
        s_.PowerLevel = s_.NewPowerLevel;
        s_.NewPowerLevel = -1;
    } else if (restatePower) {
        commands.append(QStringLiteral("ATPL%1\r").arg(s_.PowerLevel));
    }
    if (!s_.NewChannel.isEmpty()) {
        appendChannel(commands, s_.NewChannel, key);
        s_.Channel = s_.NewChannel;
        s_.NewChannel.clear();
    } else if (restateChannel) {
        appendChannel(commands, s_.Channel, key);
    }
    if (s_.NewBaudCode >= 0) {
        commands.append(QStringLiteral("ATBD%1\r").arg(s_.NewBaudCode));
        s_.BaudChanged = true;
        writeBaudCode_ = s_.NewBaudCode;
    }
    commands.append(QStringLiteral("ATWR\r"));
    commands.append(QStringLiteral("ATCN\r"));
    startWrite(commands, "IDS_93");
}

// The channel, then the encryption: off on C, else the channel's key and on.
void ModemLink::appendChannel(QStringList& commands, const QString& channel, const QString& key)
{
    commands.append(QStringLiteral("ATCH%1\r").arg(channel));
    if (channel == QLatin1String("C")) {
        commands.append(QStringLiteral("ATEE0\r"));
    } else {
        commands.append(QStringLiteral("ATKY") + key + QLatin1Char('\r'));
        commands.append(QStringLiteral("ATEE1\r"));
    }
}

void ModemLink::SpTBXKelvaraClick()
{
    startPreset(4, {kPlus, "ATBD4\r", "ATPL4\r", "ATCHC\r", "ATEE0\r", "ATDLFFFF\r", "ATGT100\r", "ATWR\r", "ATCN\r"},
                "IDS_74");
}

void ModemLink::SpTBXFactoryClick()
{
    startPreset(3, {kPlus, "ATRE\r", "ATWR\r", "ATCN\r"}, "IDS_75");
}

void ModemLink::startPreset(int baudCode, const QStringList& commands, const char* traceKey)
{
    // A preset always ends with the repeated handshake at its baud rate.
    abandonSequences();
    rememberBeforeWrite();
    s_.NewBaudCode = baudCode;
    s_.BaudChanged = true;
    writeBaudCode_ = baudCode;
    startWrite(commands, traceKey);
}

void ModemLink::startWrite(const QStringList& commands, const char* traceKey)
{
    accepted_ = {};
    s_.CommandQueue = commands;
    s_.Writing = true;
    trace(traceKey);
    WriteParams();
}

void ModemLink::WriteParams()
{
    if (s_.CommandQueue.isEmpty()) {
        EndWriting();
        return;
    }
    const QString command = s_.CommandQueue.takeFirst();
    // The network key never reaches the trace.
    if (!command.contains(QLatin1String("ATKY")))
        view_.appendTrace(command);
    send(command);
}

void ModemLink::EndWriting()
{
    s_.Writing = false;
    undo_.reset();
    // ATWR stored all of it.
    accepted_ = {};
    unstored_ = {};
    if (s_.BaudChanged)
        setRate(writeBaudCode_);
    s_.NewBaudCode = -1;
    s_.NewChannel.clear();
    s_.NewPowerLevel = -1;
    SetMenu();
    if (s_.BaudChanged) {
        s_.BaudChanged = false;
        // Find the modem again at its new rate; the handshake's ticks then
        // leave command mode and read the modem back.
        port_.setBaud(s_.BaudRate);
        port_.flushOutBuffer();
        port_.flushInBuffer();
        s_.AwaitingOK = true;
        s_.Reply.clear();
        send(kPlus);
        timer_.setEnabled(true);
    }
}

void ModemLink::writeRefused()
{
    // Name the command without the key's digits.
    QString refused = withoutTrailingControls(lastSent_);
    if (refused.startsWith(QLatin1String("ATKY")))
        refused = QStringLiteral("ATKY");
    restoreBeforeWrite();
    s_.CommandQueue.clear();
    SetMenu();
    view_.showError(view_.text("IDS_204").arg(refused));
}

void ModemLink::rememberBeforeWrite()
{
    undo_ = WriteUndo{s_.PowerLevel, s_.NewPowerLevel, s_.NewBaudCode, s_.NewChannelIndex, s_.Channel, s_.NewChannel};
}

void ModemLink::noteAccepted(const QString& command)
{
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
        s_.PowerLevel = undo_->PowerLevel;
        s_.NewPowerLevel = undo_->NewPowerLevel;
        s_.NewBaudCode = undo_->NewBaudCode;
        s_.NewChannelIndex = undo_->NewChannelIndex;
        s_.Channel = undo_->Channel;
        s_.NewChannel = undo_->NewChannel;
        undo_.reset();
    }
    s_.Writing = false;
    s_.BaudChanged = false;
}

void ModemLink::abandonSequences()
{
    if (s_.Writing)
        restoreBeforeWrite();
    if (s_.Reading) {
        s_.Reading = false;
        view_.setBusyCursor(false);
    }
    s_.CommandQueue.clear();
    s_.StepQueue.clear();
}

} // namespace vandrel::link
