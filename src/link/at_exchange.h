#pragma once
// The AT exchange on the open port: "+++" framed by the modem's guard times,
// one command at a time with its answer matched to it, the time-outs, and
// what is known of each port's modem between exchanges: when our last byte
// left, how long the modem may still be in command mode, which guard time it
// showed.
//
// How an escape is judged. The modem answers "+++" with "OK" one guard time
// after it; until then it is still in transparent mode and passes on what
// other stations send, which may be a line "OK" too. Nothing of ours goes out
// for the plan's hold time after "+++" (at least the guard time of any modem
// that can take this "+++"); then the line decides: a modem in command mode
// passes nothing from the air, so its "OK" is the last line there is, and a
// last line that is anything else means no escape. After the hold, the first
// "OK" is the answer of a modem with a longer guard time.

#include "link/handshake_timer.h"
#include "link/link_system.h"
#include "link/serial_port.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace vandrel::link {

struct EscapePlan {
    int silenceMs = 0; // our silence on the port before "+++"
    int holdMs = 0;    // nothing of ours goes out before this, after "+++"
    int windowMs = 0;  // the latest an "OK" counts, after "+++"
    // First wait until the modem has surely left a command mode that an
    // earlier exchange may have left it in.
    bool afterCommandMode = true;
};

// The plan for "+++" to a modem whose guard time is `guardMs` (as it showed
// it, or as we set it): a little silence beyond it before, and the line judged
// just after it; without a known guard time, one that finds a modem with any.
EscapePlan escapePlanForGuard(std::optional<int> guardMs, const LinkTimings& timings, bool afterCommandMode = true);

class AtExchange {
public:
    enum class Result { Answered, Refused, NoAnswer };
    // The result and, for an answered command, its reply without trailing
    // CR, spaces and other controls.
    using Done = std::function<void(Result, const QString& reply)>;

    AtExchange(SerialPort& port, HandshakeTimer& timer, std::function<qint64()> clockMs, LinkTimings timings);

    // "+++" on the open port. `sending` runs just before its bytes go out,
    // after any wait for silence.
    void escape(const EscapePlan& plan, std::function<void()> sending, Done done);
    // One command in command mode (its CR included). A query is answered by
    // its value in hexadecimal digits ("ERROR" there is an answer too: the
    // modem has no such value), anything else by "OK" or "ERROR".
    void command(const QString& text, bool query, Done done);
    // A line from the modem, without its trailing controls; `cut` for a line
    // that was too long to keep whole.
    void onLine(const QString& reply, bool cut);
    void onTick();
    // Ends what runs without a word. What the modem may still do (take a
    // "+++", stay in command mode) is remembered for the next escape.
    void abandon();

    bool busy() const { return state_ != State::Idle; }
    // Waiting for the modem to leave a command mode that we cannot end.
    bool waitingForModem() const { return state_ == State::WaitingForSilence && waitIsForModem_; }
    // The modem answered our "+++" and has not left command mode since, as
    // far as we know.
    bool inCommandMode() const { return inCommandMode_; }
    // It is in command mode beyond doubt: it answered a valid command so
    // recently that even the shortest command-mode time-out has not run out.
    bool surelyInCommandMode() const;

    // The plan for "+++" to the modem found on the open port: its guard time
    // where it has shown one, else one that finds a modem with any guard time.
    EscapePlan planForFoundModem() const;
    // What this port's modem showed no longer holds (another modem may be there).
    void forgetModem(int comNumber);
    // A modem was plugged in behind COMn `msAgo` ago: nothing is known of it,
    // and it has been powered only since then, which counts as silence
    // before "+++" from then on.
    void deviceAppeared(int comNumber, int msAgo = 0);
    // Another program may have written to COMn until now (a command line run
    // right after another): our silence before "+++" counts from now.
    void othersMayHaveWritten(int comNumber);
    // The modem's guard time was set to `ms` (by a write of ours).
    void guardTimeWritten(int ms);
    // The guard time the port's modem has shown, if any.
    std::optional<int> guardTime(int comNumber) const;

private:
    enum class State { Idle, WaitingForSilence, Escaping, Commanding };
    struct PortMemory {
        // When our last byte has left the wire (or another program may have
        // sent its last); none: nothing has been sent there.
        std::optional<qint64> quietSince;
        qint64 commandModeUntil = 0; // the modem may be in command mode until then
        std::optional<int> guardMs;  // the least it took to answer "+++"
    };

    qint64 now() const { return clock_(); }
    PortMemory& memory() { return ports_[port_.comNumber()]; }
    void send(const QString& text);
    void sendEscape();
    void finish(Result result, const QString& reply = {});
    void escapeAnswered(qint64 okAt);
    void validAnswer();

    SerialPort& port_;
    HandshakeTimer& timer_;
    std::function<qint64()> clock_;
    LinkTimings t_;
    QHash<int, PortMemory> ports_;

    State state_ = State::Idle;
    Done done_;
    // The escape under way.
    EscapePlan plan_;
    std::function<void()> sending_;
    bool waitIsForModem_ = false;
    qint64 escapeSentAt_ = 0;
    bool holdPassed_ = false;
    bool lastLineOk_ = false;
    qint64 lastOkAt_ = 0;
    // The command under way.
    QString command_;
    bool query_ = false;

    bool inCommandMode_ = false;
    qint64 lastValidAt_ = 0;
};

} // namespace vandrel::link
