#pragma once
// An XBee as the link's tests need it, on the fake port and the fake clock:
// transparent mode with the guard time around "+++", command mode with its
// own time-out, refusals, silence, late answers, an echo, radio lines, and a
// record of every byte of ours that it would have sent on the air.

#include "fake_link.h"

#include <QHash>
#include <QMap>

namespace vandrel::test {

struct ScriptedModem {
    QHash<QString, QString> values{{"BD", "4"}, {"CH", "C"}, {"PL", "4"}};
    QHash<QString, QString> stored; // by ATWR
    int rate = 19200;               // follows BD when command mode ends
    int guardMs = 1000;
    int commandModeMs = 10000;
    QStringList refuse;         // parameters answered "ERROR" ("+++" cannot be)
    QStringList silentOn;       // parameters never answered ("+++" too)
    QHash<QString, int> lateMs; // parameters answered this late ("+++" too)
    bool silent = false;        // answers nothing at all
    bool echo = false;          // a device between that sends back every command line
    QByteArrayList air;         // our bytes it sent to the radio at its own rate

    bool commandMode = false;
    QStringList commands; // as received in command mode, "+++" too

    void attach(LinkFixture& f)
    {
        f_ = &f;
        f.port.onSent = [this](const QByteArray& bytes) { received(bytes); };
        f.timer.beforeFire = [this] { pump(); };
    }
    // Delivers what is due by now, as bytes on the wire arrive.
    void pump()
    {
        settle();
        while (!due_.isEmpty() && due_.firstKey() <= now()) {
            const auto [opens, bytes] = due_.take(due_.firstKey());
            // What was under way when the port closed never arrives.
            if (f_->port.isOpen() && opens == f_->port.opens)
                f_->port.receive(bytes);
            settle();
        }
    }
    // Time passes: the modem's answers arrive and the link's timer ticks,
    // each at its moment.
    void wait(qint64 ms)
    {
        const qint64 end = now() + ms;
        for (int guard = 0; guard < 100000; ++guard) {
            qint64 next = end;
            if (f_->timer.enabled())
                next = std::min(next, f_->timer.dueAt());
            if (!due_.isEmpty())
                next = std::min(next, due_.firstKey());
            if (plusAt_)
                next = std::min(next, *plusAt_ + guardMs);
            if (commandMode)
                next = std::min(next, lastCommand_ + commandModeMs);
            f_->timer.now = std::max(now(), next);
            pump();
            if (f_->timer.enabled() && f_->timer.dueAt() <= now()) {
                f_->timer.tick();
                continue;
            }
            if (now() >= end)
                return;
        }
        QFAIL("the fake world did not settle");
    }
    // A line from another station, handed on in transparent mode.
    void radioLine(const QByteArray& line = "RACE 12 LANE 3 00:41.27")
    {
        if (!commandMode && f_->port.isOpen())
            f_->port.receive(line + '\r');
    }

    // The line rate of a BD value.
    static int rateOf(const QString& bd)
    {
        static const int rates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
        const int code = bd.toInt();
        return code >= 0 && code < 8 ? rates[code] : 19200;
    }
    // The modem at the rate of BD `bd`, as another program left it.
    void setRate(const QString& bd)
    {
        values["BD"] = bd;
        stored["BD"] = bd;
        rate = rateOf(bd);
    }

private:
    qint64 now() const { return f_->timer.now; }

    void answer(const QByteArray& bytes, const QString& name)
    {
        if (silent || silentOn.contains(name))
            return;
        qint64 at = now() + lateMs.value(name, 0);
        while (due_.contains(at))
            ++at;
        due_.insert(at, {f_->port.opens, bytes});
    }

    void settle()
    {
        if (plusAt_ && now() - *plusAt_ >= guardMs && lastInput_ <= *plusAt_) {
            plusAt_.reset();
            commandMode = true;
            lastCommand_ = now();
            commands.append("+++");
            answer("OK\r", "+++");
        }
        if (commandMode && now() - lastCommand_ >= commandModeMs)
            leaveCommandMode();
    }

    // A changed baud code takes effect when command mode ends.
    void leaveCommandMode()
    {
        commandMode = false;
        line_.clear();
        if (std::exchange(baudChanged_, false))
            rate = rateOf(values.value("BD"));
    }

    void received(const QByteArray& bytes)
    {
        settle();
        const qint64 t = now();
        if (echo && bytes.endsWith('\r'))
            answer(bytes, "echo");
        if (f_->port.baud() != rate) {
            // Noise at the wrong rate: no command, but it breaks the silence.
            plusAt_.reset();
            lastInput_ = t;
            return;
        }
        if (!commandMode) {
            if (plusAt_) {
                // The escape was broken by this byte: all of it goes on the air.
                air.append("+++");
                plusAt_.reset();
            }
            if (bytes == "+++" && t - lastInput_ >= guardMs) {
                plusAt_ = t;
            } else {
                air.append(bytes);
            }
            lastInput_ = t;
            return;
        }
        lastInput_ = t;
        for (char c : bytes) {
            if (c != '\r') {
                line_ += c;
                continue;
            }
            command(QString::fromLatin1(std::exchange(line_, QByteArray())));
        }
    }

    void command(const QString& text)
    {
        commands.append(text);
        const QString name = text.mid(2, 2);
        const QString value = text.mid(4);
        if (!text.startsWith("AT") || refuse.contains(name)) {
            answer("ERROR\r", name);
            return;
        }
        if (silent || silentOn.contains(name))
            return;
        lastCommand_ = now();
        if (name == "CN") {
            // Its answer goes out at the old rate (the fake wire does not care).
            answer("OK\r", name);
            leaveCommandMode();
        } else if (name == "WR") {
            stored = values;
            answer("OK\r", name);
        } else if (name == "RE") {
            values = {{"BD", "3"}, {"CH", "C"}, {"PL", "4"}};
            baudChanged_ = true;
            answer("OK\r", name);
        } else if (value.isEmpty() && values.contains(name)) {
            answer(values[name].toLatin1() + '\r', name);
        } else {
            if (!value.isEmpty() && name != "KY")
                values[name] = value;
            baudChanged_ = baudChanged_ || (name == "BD" && !value.isEmpty());
            answer("OK\r", name);
        }
    }

    LinkFixture* f_ = nullptr;
    QMap<qint64, QPair<int, QByteArray>> due_;
    std::optional<qint64> plusAt_;
    qint64 lastInput_ = 0;
    qint64 lastCommand_ = 0;
    QByteArray line_;
    bool baudChanged_ = false;
};

} // namespace vandrel::test
