#pragma once
// The modem engine in a world of its own: a fake port, a timer that ticks by
// hand with the clock of the whole world, and on each port number the
// simulator's own modem (tools/sim), so that the tests and vandrel-sim share
// one model of the module: guard times, command mode and its time-out,
// refusals, silences, late answers, answers at the wrong rate, what goes on
// the air. Radio lines from other stations are put on the line by the test.

#include "support/fake_port.h"

#include "link/data_packet.h"
#include "link/modem_engine.h"

#include "modem.h"

#include <QByteArrayList>
#include <QMap>
#include <QStringList>
#include <QTest>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

namespace vandrel::test {

namespace sim = tools::sim;

// One module behind a port number.
struct SimModem {
    explicit SimModem(sim::ModemParameters start = factory(), sim::Modem::Faults faults = {})
        : stored(start), start_(start), faults_(std::move(faults))
    {
    }
    // The factory's values at a rate of the test's choosing, as another
    // program (or this one) left the modem.
    static sim::ModemParameters factory() { return sim::ModemParameters{}; }
    static sim::ModemParameters kelvara()
    {
        sim::ModemParameters p;
        p.bd = 4;
        p.gt = 0x100;
        p.dl = 0xFFFF;
        return p;
    }

    sim::ModemParameters stored; // what ATWR stored
    QStringList commands;        // as the module handled them, "+++" too
    QByteArrayList air;          // bytes of ours that it sent on the air
    std::unique_ptr<sim::Modem> modem;
    unsigned lineCode = 0; // the rate its serial side runs at
    sim::ModemParameters start_;
    sim::Modem::Faults faults_;
};

class SimWorld {
public:
    using TimePoint = sim::Modem::TimePoint;

    FakePort port;
    ManualTimer timer;
    link::DataPacket packet{port};
    link::ModemEngine engine;
    std::map<int, SimModem> modems;

    QList<link::Outcome> outcomes;
    QList<link::TraceLine> trace;
    QList<link::Activity> activities;

    explicit SimWorld(link::LinkTimings timings = {}, link::LinkSystem system = {})
        : engine(port, timer, withClock(std::move(system)), timings)
    {
        packet.clockMs = [this] { return timer.now; };
        packet.OnStringPacket = [this](const QByteArray& line, bool cut) { engine.onLine(line, cut); };
        port.onSent = [this](const QByteArray& bytes) { sent(bytes); };
        timer.OnTimer = [this] { engine.onTick(); };
        engine.onOutcome = [this](const link::Outcome& o) {
            outcomes.append(o);
            if (onOutcome)
                onOutcome(o);
        };
        engine.onTrace = [this](const link::TraceLine& line) { trace.append(line); };
        engine.onActivity = [this](const link::Activity& a) { activities.append(a); };
    }

    std::function<void(const link::Outcome&)> onOutcome;

    // Puts a module on COMn, powered up a minute ago (`poweredMsAgo`).
    SimModem& plug(int com, sim::ModemParameters start = SimModem::factory(), sim::Modem::Faults faults = {},
                   qint64 poweredMsAgo = 60000)
    {
        SimModem& m = modems[com];
        m = SimModem(start, std::move(faults));
        m.lineCode = start.bd;
        m.modem = std::make_unique<sim::Modem>(
            start, m.faults_, [&m](const sim::ModemParameters& p) { return (m.stored = p, true); },
            at(timer.now - poweredMsAgo));
        return m;
    }
    SimModem& modem(int com = 3) { return modems.at(com); }

    // Time passes: the modems' answers arrive and the timer fires, each at its moment.
    void wait(qint64 ms)
    {
        const qint64 end = timer.now + ms;
        for (int guard = 0; guard < 200000; ++guard) {
            pump();
            qint64 next = end;
            if (timer.enabled())
                next = std::min(next, timer.dueAt());
            if (!due_.isEmpty())
                next = std::min(next, due_.firstKey());
            for (auto& [com, m] : modems)
                if (const auto deadline = m.modem->nextDeadline())
                    next = std::min(next, msAfter(*deadline));
            timer.now = std::max(timer.now, next);
            pump();
            if (timer.enabled() && timer.dueAt() <= timer.now) {
                timer.fire();
                continue;
            }
            if (timer.now >= end)
                return;
        }
        QFAIL("the simulated world did not settle");
    }

    // Until the engine is idle (at most a minute), to the millisecond.
    void settle()
    {
        for (int i = 0; i < 60000 && engine.busy() && !QTest::currentTestFailed(); ++i)
            wait(1);
        wait(0);
    }
    // Until the engine has sent `command` (at most a minute).
    void waitUntilSent(const QString& command)
    {
        for (int i = 0; i < 60000 && !sentText().contains(command) && !QTest::currentTestFailed(); ++i)
            wait(1);
    }

    // A line from another station on the open port's modem, passed on while
    // it is in transparent mode.
    void radioLine(const QByteArray& line, int com = 0)
    {
        SimModem& m = modems.at(com ? com : port.comNumber());
        m.modem->advance(at(timer.now));
        if (!m.modem->inCommandMode() && rateMatches(m))
            port.receive(line + '\r');
    }

    // The commands sent, as text.
    QStringList sentText() const
    {
        QStringList out;
        for (const QByteArray& b : port.sent)
            out.append(QString::fromLatin1(b));
        return out;
    }
    // Every outcome of one kind, in order.
    template <class T> QList<T> all() const
    {
        QList<T> out;
        for (const link::Outcome& o : outcomes)
            if (const T* t = std::get_if<T>(&o))
                out.append(*t);
        return out;
    }
    template <class T> T last() const
    {
        const QList<T> list = all<T>();
        return list.isEmpty() ? T{} : list.last();
    }
    // The trace as the user would read it in English (texts by key shown as their key).
    QStringList traceText() const
    {
        QStringList out;
        for (const link::TraceLine& l : trace) {
            QString s = l.key ? QString::fromLatin1(l.key) : QString();
            for (const QString& a : l.args)
                s += QLatin1Char(' ') + a;
            out.append(s + l.text);
        }
        return out;
    }
    // Every byte of ours that some modem sent on the air.
    QByteArrayList air() const
    {
        QByteArrayList out;
        for (const auto& [com, m] : modems)
            out += m.air;
        return out;
    }

    static qint64 msOf(TimePoint t)
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    }
    // The first whole millisecond at or after `t`.
    static qint64 msAfter(TimePoint t)
    {
        return std::chrono::ceil<std::chrono::milliseconds>(t.time_since_epoch()).count();
    }
    static TimePoint at(qint64 ms) { return TimePoint(std::chrono::milliseconds(ms)); }

private:
    link::LinkSystem withClock(link::LinkSystem system)
    {
        system.clockMs = [this] { return timer.now; };
        if (!system.portAvailable)
            system.portAvailable = [](const QString&) { return true; };
        if (!system.devicePresent)
            system.devicePresent = [](const QString&) { return true; };
        return system;
    }
    bool rateMatches(const SimModem& m) const
    {
        return port.isOpen() && unsigned(port.baud()) == sim::bitsPerSecond(m.lineCode);
    }
    void sent(const QByteArray& bytes)
    {
        auto it = modems.find(port.comNumber());
        if (it == modems.end())
            return;
        SimModem& m = it->second;
        m.modem->receive(std::string_view(bytes.constData(), size_t(bytes.size())), rateMatches(m), at(timer.now));
        pump();
    }
    // Moves what falls due by now: the modems' output onto the line, and
    // their records into the test's view.
    void pump()
    {
        for (auto& [com, m] : modems) {
            m.modem->advance(at(timer.now));
            for (const sim::Modem::Handled& h : m.modem->takeHandled())
                m.commands.append(QString::fromStdString(h.text));
            for (const sim::Modem::AirPacket& p : m.modem->takeAir())
                if (!p.bytes.empty())
                    m.air.append(QByteArray::fromStdString(p.bytes));
            for (sim::Modem::Output& o : m.modem->takeOutput()) {
                qint64 when = std::max(timer.now, msAfter(o.notBefore));
                while (due_.contains(when))
                    ++when;
                due_.insert(when, Due{com, std::move(o)});
            }
        }
        while (!due_.isEmpty() && due_.firstKey() <= timer.now) {
            const Due d = due_.take(due_.firstKey());
            SimModem& m = modems.at(d.com);
            if (d.output.newBaudCode >= 0) {
                m.lineCode = unsigned(d.output.newBaudCode);
                continue;
            }
            if (port.comNumber() != d.com || !port.isOpen())
                continue;
            const QByteArray bytes = QByteArray::fromStdString(d.output.bytes);
            // At another rate an answer arrives as noise, never as readable text.
            port.receive(rateMatches(m) ? bytes : QByteArray(bytes.size(), '\xF0'));
        }
    }

    struct Due {
        int com;
        sim::Modem::Output output;
    };
    QMap<qint64, Due> due_;
};

} // namespace vandrel::test
