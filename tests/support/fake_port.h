#pragma once
// A serial port that records what is sent and hands over what a test
// delivers, and a timer that fires when the test's clock reaches it: the
// modem engine runs on them without a device or a real clock.

#include "link/handshake_timer.h"
#include "link/port_map.h"
#include "link/serial_port.h"

#include <QByteArrayList>
#include <QStringList>

#include <functional>

namespace vandrel::test {

class FakePort : public link::SerialPort {
public:
    void setComNumber(int n) override { comNumber_ = n; }
    int comNumber() const override { return comNumber_; }
    void setBaud(int baud) override { baud_ = baud; }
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
        if (open_)
            log.append(QStringLiteral("close COM%1").arg(comNumber_));
        open_ = false;
    }
    bool isOpen() const override { return open_; }
    QString devicePath() const override { return open_ ? device_ : QString(); }
    void flushOutBuffer() override {}
    void flushInBuffer() override
    {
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
    void receive(const QByteArray& bytes)
    {
        if (open_ && onData)
            onData(bytes);
    }

    QByteArrayList sent;
    QStringList log;
    QList<int> failOpen;
    QString dataFolder;
    int opens = 0;
    bool gathering = false;
    std::function<void(const QByteArray&)> onSent;

private:
    int comNumber_ = 0;
    int baud_ = 19200;
    bool open_ = false;
    QString device_;
};

// A timer that fires when the world's clock reaches it.
class ManualTimer : public link::HandshakeTimer {
public:
    void setEnabled(bool on) override { enabled_ = on; }
    bool enabled() const override { return enabled_; }
    void start(int ms) override
    {
        dueAt_ = now + ms;
        enabled_ = true;
    }
    qint64 dueAt() const { return dueAt_; }
    void fire()
    {
        enabled_ = false;
        if (OnTimer)
            OnTimer();
    }

    qint64 now = 1000000;

private:
    bool enabled_ = false;
    qint64 dueAt_ = 0;
};

} // namespace vandrel::test
