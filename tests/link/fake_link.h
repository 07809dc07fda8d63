#pragma once
// A scripted serial port, a timer that ticks by hand and a recording view, so
// that the modem dialogue runs in tests without a device, a screen or waiting.

#include "link/data_packet.h"
#include "link/handshake_timer.h"
#include "link/link_view.h"
#include "link/modem_link.h"
#include "link/port_map.h"
#include "link/radio_group_model.h"
#include "link/serial_port.h"

#include <QByteArrayList>
#include <QHash>
#include <QStringList>
#include <QTest>
#include <functional>

namespace vandrel::test {

class FakePort : public link::SerialPort {
public:
    void setComNumber(int n) override { comNumber_ = n; }
    int comNumber() const override { return comNumber_; }
    void setBaud(int baud) override
    {
        baud_ = baud;
        log.append(QStringLiteral("baud %1").arg(baud));
    }
    int baud() const override { return baud_; }
    void open() override
    {
        if (failOpen.contains(comNumber_))
            throw link::PortOpenError("busy");
        open_ = true;
        device_ = link::devicePathForCom(comNumber_, dataFolder);
        ++opens;
        log.append(QStringLiteral("open COM%1 at %2").arg(comNumber_).arg(baud_));
    }
    void close() override
    {
        open_ = false;
        log.append(QStringLiteral("close COM%1").arg(comNumber_));
    }
    bool isOpen() const override { return open_; }
    QString devicePath() const override { return open_ ? device_ : QString(); }
    void flushOutBuffer() override { log.append("flush out"); }
    void flushInBuffer() override
    {
        log.append("flush in");
        if (onInputFlushed)
            onInputFlushed();
    }
    void putString(const QByteArray& bytes) override
    {
        if (!open_)
            throw link::PortNotOpenError();
        sent.append(bytes);
        if (onSent)
            onSent(bytes);
    }
    void setInputGathering(bool gather) override { gathering = gather; }
    // Delivers bytes as the modem would.
    void receive(const QByteArray& bytes)
    {
        receivedWhileGathering += gathering ? 1 : 0;
        onData(bytes);
    }

    QByteArrayList sent;
    QStringList log;
    QList<int> failOpen;
    // The port map the port is opened through.
    QString dataFolder;
    int opens = 0;
    // Whether bytes may gather now, and how many deliveries came meanwhile.
    bool gathering = false;
    int receivedWhileGathering = 0;
    std::function<void(const QByteArray&)> onSent;

private:
    int comNumber_ = 0;
    int baud_ = 19200;
    bool open_ = false;
    QString device_;
};

// A timer that ticks by hand, with the clock of the whole fake world: a tick
// is the armed interval passing.
class ManualTimer : public link::HandshakeTimer {
public:
    void setEnabled(bool on) override { enabled_ = on; }
    bool enabled() const override { return enabled_; }
    void start(int ms) override
    {
        interval_ = ms;
        dueAt_ = now + ms;
        enabled_ = true;
    }
    int interval() const { return interval_; }
    qint64 dueAt() const { return dueAt_; }
    // One tick, as if the interval had passed.
    void tick()
    {
        QVERIFY2(enabled_, "tick of a disabled timer");
        now = std::max(now, dueAt_);
        enabled_ = false;
        if (beforeFire)
            beforeFire();
        OnTimer();
    }
    // Time passes without a tick (less than the interval).
    void pass(int ms) { now += ms; }

    qint64 now = 1000000;
    // What happens in the world until the tick (a modem's answers).
    std::function<void()> beforeFire;

private:
    bool enabled_ = false;
    int interval_ = 0;
    qint64 dueAt_ = 0;
};

class RecordingView : public link::LinkView {
public:
    QString text(const char* key) const override
    {
        static const QHash<QString, QString> english = {
            {"IDS_62", "Read parameters.."},
            {"IDS_63", "Enter AT mode"},
            {"IDS_64", "Baud"},
            {"IDS_65", "Channel"},
            {"IDS_66", "Power"},
            {"IDS_67", "Exit AT mode"},
            {"IDS_74", "Write Kelvara"},
            {"IDS_75", "Factory Reset"},
            {"IDS_86", "Not a valid port"},
            {"IDS_93", "Write changes"},
            {"IDS_97", "Failed to open COM"},
            {"IDS_201", "missing %1"},
            {"IDS_202", "prefix %1"},
            {"IDS_203", "channel key %1 %2"},
            {"IDS_204", "refused %1"},
            {"IDS_205", "lost COM%1"},
            {"IDS_250", "gone %1"},
            {"IDS_251", "remapped COM%1 from %2"},
            {"IDS_216", "write timed out %1"},
            {"IDS_217", "read timed out %1"},
            {"IDS_218", "read refused %1"},
            {"IDS_219", "preset refused %1"},
            {"IDS_220", "preset timed out %1"},
            {"IDS_255", "No answer at 19200 or 9600 baud"},
            {"IDS_256", "Enter AT mode at %1 baud"},
            {"IDS_257", "searching at %1"},
            {"IDS_258", "COM%1 answers at %2, set 19200?"},
            {"IDS_259", "Set 19200 baud"},
            {"IDS_260", "rate refused %1, still %2"},
            {"IDS_261", "rate timed out %1, still %2"},
        };
        return english.value(QString::fromLatin1(key), QStringLiteral("?%1?").arg(key));
    }
    void appendTrace(const QString& line) override { trace.append(line); }
    void setBusyCursor(bool busy) override { this->busy = busy; }
    void setMenu(bool r, bool s, bool d) override
    {
        read = r;
        save = s;
        defaults = d;
        ++menuRefreshes;
    }
    void showError(const QString& message) override { errors.append(message); }
    void showInfoAtPointer(const QString& message) override { infos.append(message); }
    bool askYesNo(const QString& message) override
    {
        questions.append(message);
        if (whileAsked)
            whileAsked();
        return answerYes;
    }
    // Each change of the search's status; "" when it ends.
    void showSearch(const QString& status) override
    {
        if (searchStatus.isEmpty() || searchStatus.last() != status)
            searchStatus.append(status);
    }

    QStringList trace, errors, infos, questions;
    QStringList searchStatus;
    bool answerYes = false;
    // What happens while the question box is open.
    std::function<void()> whileAsked;
    bool busy = false, read = false, save = false, defaults = false;
    int menuRefreshes = 0;
};

// The window's four groups with their design items, and a link over fakes,
// wired as the window wires it.
struct LinkFixture {
    link::RadioGroupModel comPorts;
    link::RadioGroupModel baudRates{{"9600", "19200"}, 1};
    link::RadioGroupModel powerLevels{{"10 dBm", "12 dBm", "14 dBm", "16 dBm", "18 dBm"}};
    link::RadioGroupModel channels{link::ModemLink::channelNames()};
    FakePort port;
    ManualTimer timer;
    RecordingView view;
    link::DataPacket packet{port};
    link::ModemLink link;

    // `system`: the machine's devices as the test has them (the platform's
    // where a member is left empty); the clock is always the manual timer's.
    explicit LinkFixture(QStringList ports = {"3", "7"}, link::LinkSystem system = {})
        : link(port, timer, view, {comPorts, baudRates, powerLevels, channels}, withManualClock(std::move(system)))
    {
        packet.clockMs = [this] { return timer.now; };
        packet.OnStringPacket = [this](const QByteArray& line) { link.onLine(line); };
        port.onError = [this](const QString& reason) { link.onPortLost(reason); };
        timer.OnTimer = [this] { link.onTick(); };
        comPorts.OnClick = [this] {
            if (comPorts.itemIndex() >= 0)
                link.connect(comPorts.itemText(comPorts.itemIndex()).toInt());
        };
        baudRates.OnClick = [this] { link.chooseBaud(baudRates.itemIndex()); };
        powerLevels.OnClick = [this] { link.choosePower(powerLevels.itemIndex()); };
        channels.OnClick = [this] { link.chooseChannel(channels.itemIndex()); };
        link.start();
        comPorts.setItems(ports);
    }
    link::LinkSystem withManualClock(link::LinkSystem system)
    {
        system.clockMs = [this] { return timer.now; };
        return system;
    }
    void reply(const char* line) { port.receive(QByteArray(line) + '\r'); }
    QStringList sentText() const
    {
        QStringList out;
        for (const QByteArray& b : port.sent)
            out.append(QString::fromLatin1(b));
        return out;
    }
};

} // namespace vandrel::test
