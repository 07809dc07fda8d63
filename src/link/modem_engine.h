#pragma once
// The modem engine: the operations on one serial port (find the modem at any
// rate, read it, write a set of changes, the two presets, set a modem to
// 19200 baud, reset it to what it stored) with their outcomes as data. It
// never touches a widget: the window and the command line are both built
// on it, and each decides what its user sees.
//
// Every operation ends in exactly one outcome (a write that stores reports
// Stored; a read that gets its values but cannot leave command mode reports
// its values, then the failure). Only the modem's answers move an operation
// on; every answer has a time-out, and nothing of ours goes out unless the
// modem is in command mode to take it.

#include "link/at_exchange.h"
#include "link/handshake_timer.h"
#include "link/link_system.h"
#include "link/modem_outcome.h"
#include "link/port_discovery.h"
#include "link/rate_search.h"
#include "link/serial_port.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace vandrel::link {

class ModemEngine {
public:
    // A member of `system` left empty is the platform's.
    ModemEngine(SerialPort& port, HandshakeTimer& timer, LinkSystem system = {}, LinkTimings timings = {});

    // Where the port map and the network key file live (DataFolder).
    void setDataFolder(const QString& folder) { dataFolder_ = folder; }
    const QString& dataFolder() const { return dataFolder_; }
    const LinkTimings& timings() const { return t_; }

    // ---- operations ----
    // Each returns false, and does nothing, while another operation runs or
    // (all but find) while no modem has answered on the open port.

    // Opens COMn (closing another port first) and finds the modem there at
    // any rate, beginning with the rate it was last found or set at; then
    // leaves command mode. `sameModem`: the modem just written to, whose
    // guard time is known (the search that follows a change of rate); else
    // whatever ran is abandoned and nothing is assumed of the modem there.
    bool find(int comNumber, bool sameModem = false);
    // The values the window shows; with `Scope::Installation` every value an
    // installation sets, and the modem's identity.
    enum class Scope { Window, Installation };
    bool read(Scope scope = Scope::Window);
    // Writes the values in `changes` (the power level, the channel with its
    // key and encryption switch, the baud code, in this order) and stores them.
    bool write(const ModemValues& changes);
    // Operation::KelvaraPreset or Operation::FactoryPreset.
    bool applyPreset(Operation preset);
    // Sets a modem found at another rate to 19200 baud and stores that.
    bool setKelvaraRate();
    // Resets the modem to its stored settings (ATFR); it is then to be found
    // again, at its stored rate.
    bool resetToStored();
    // One modem of a fleet on COMn, whose device has just appeared (or has a
    // new modem behind it), in one stay in command mode: found at any rate
    // (assuming the factory's or a Kelvara guard time), its identity and
    // values read; `decide` gives what to write (none: nothing), which is
    // written and stored as a write does; read back; command mode left.
    // `justPluggedIn`: the device has just appeared, with a modem that has the
    // factory's or a Kelvara guard time; else nothing is assumed of the modem
    // (the command line's read and write, which take one stay in command mode
    // too).
    using Decision = std::function<std::optional<ModemValues>(const ValuesRead& found)>;
    // `appearedMsAgo`: how long ago the device appeared, as far as known.
    bool setUp(int comNumber, Decision decide, bool justPluggedIn = true, int appearedMsAgo = 0);

    // Another program may have written to COMn just now (a command line run
    // after another): the first "+++" there keeps the silence before it that
    // a modem with any guard time needs, counted from now.
    void othersMayHaveWritten(int comNumber) { exchange_.othersMayHaveWritten(comNumber); }

    // The program stops: whatever runs is abandoned, the port is closed; no outcome.
    void stop();
    // As stop, but a running read or write first ends (each of its steps has
    // a time-out), so that the modem is not left half-written; `done` runs
    // once the port is closed.
    void finishAndStop(std::function<void()> done);

    // The ports that can be offered now.
    PortScan scanPorts() const;
    // The open port failed (device gone, read error): `reason` says how.
    void portLost(const QString& reason);

    // ---- events ----
    // One line from the modem, its closing CR included; `cut` for a line
    // that was longer than the framer keeps.
    void onLine(const QByteArray& line, bool cut = false);
    void onTick();

    // ---- state ----
    bool busy() const { return op_.has_value(); }
    std::optional<Operation> operation() const { return op_; }
    // A modem answered on the open port and was not lost since.
    bool connected() const { return connected_ && port_.isOpen(); }
    bool portOpen() const { return port_.isOpen(); }
    int comNumber() const { return port_.comNumber(); }
    // The rate the modem was last found or set at (19200 before any).
    BaudCode rate() const { return rate_; }
    Activity activity() const;

    std::function<void(const Outcome&)> onOutcome;
    std::function<void(const TraceLine&)> onTrace;
    std::function<void(const Activity&)> onActivity;

private:
    struct Step {
        // Decide: nothing goes out; the set-up decides what to write.
        enum class Kind { Escape, Search, Command, Decide };
        // What a query's answer is: a value, or part of the identity.
        enum class Query { None, Value, SerialHigh, SerialLow, Firmware };
        Kind kind = Kind::Command;
        QString text;                          // a command as sent, CR included
        Query query = Query::None;             // answered by a value
        Parameter parameter = Parameter::Baud; // a value query's
        bool readBack = false;                 // a query after the store
        const char* label = nullptr;           // the trace line before it; none: the command itself

        static Step escape(const char* label = nullptr);
        static Step search();
        static Step decide();
        static Step command(const QString& text, const char* label = nullptr);
        static Step queryOf(Parameter p);
        static Step queryOf(Query what, const char* letters);
    };

    qint64 now() const { return sys_.clockMs(); }
    void trace(const char* key, const QStringList& args = {}, const QString& text = {});
    void traceText(const QString& text);
    void report();
    void start(Operation op, QList<Step> steps);
    void runNext();
    void search();
    void nextAttempt();
    void answered(AtExchange::Result result, const QString& reply);
    void accepted(const Step& step);
    void finished();
    void fail(Failed::Reason reason, const QString& command);
    void failWrite(Failed::Reason reason, const QString& command);
    void startWrite(Operation op, const char* traceKey, const QStringList& commands, const ModemValues& written,
                    std::optional<BaudCode> newRate, std::optional<int> newGuardMs);
    // The commands that write `changes`, the key looked up first; none when
    // the key cannot be had (the failure is then reported).
    std::optional<QStringList> writeCommands(const ModemValues& changes, QString& key);
    void decided();
    QList<Step> queries(bool readBack) const;
    void endWith(const Outcome& outcome);
    void endWith(Outcome first, Outcome second);
    Failed failure(Failed::Reason reason, const QString& command = {}) const;
    bool openAt(BaudCode rate, int comNumber, bool reopen);
    void abandonRunning();
    bool canStart() const { return !op_ && connected(); }
    bool isWriting() const;
    static QList<Step> commandSteps(const QStringList& commands);
    static QString shownCommand(const QString& command);

    SerialPort& port_;
    HandshakeTimer& timer_;
    LinkSystem sys_;
    LinkTimings t_;
    AtExchange exchange_;
    QString dataFolder_;

    BaudCode rate_ = BaudCode::Baud19200;
    bool connected_ = false;
    // Ports whose modem may hold settings it has not stored (a write that
    // did not end): the next write there resets it first.
    QSet<int> mustReset_;
    // Ports whose modem was reset: it starts up at its stored rate, which
    // need not be the one it ran at, so it is looked for at any rate before
    // the next "+++" there.
    QSet<int> mustFind_;

    std::optional<Operation> op_;
    QList<Step> steps_;
    Step current_;
    // The search under way, on which port, and the guard time it may assume.
    std::optional<RateSearch> search_;
    int searchCom_ = 0;
    std::optional<int> searchGuardMs_;
    std::optional<BaudCode> searchingAt_;
    // What the running operation has read, or sets and has had accepted.
    ModemValues values_;
    ModemIdentity identity_;
    ModemValues readBack_;
    Decision decide_;
    bool freshDevice_ = false;
    bool justPluggedIn_ = true; // the set-up under way is of a modem just plugged in
    // Why the last write could not be made: its key was not to be had.
    std::optional<Failed> keyRefusal_;
    ModemValues written_;
    // What a write changes beyond the three values: the rate the modem runs
    // at afterwards, and its guard time.
    std::optional<BaudCode> newRate_;
    std::optional<int> newGuardMs_;
    bool accepted_ = false; // the modem took a setting of this write
    bool stored_ = false;   // it answered ATWR "OK"
    bool wrSent_ = false;
    // The running write's key, to keep an echo of it out of the trace.
    QString key_;
    // Set while the engine finishes the running operation before it stops.
    std::function<void()> stopWhenDone_;
    Activity reported_;
};

} // namespace vandrel::link
