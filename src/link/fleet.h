#pragma once
// A whole installation in one sitting: modem after modem on one port, each
// found at any rate, written only where it differs from the installation,
// stored, verified by reading back (after a software reset where proof is
// asked that it survives a power cycle), and logged; then the user is told
// to unplug it. A modem already set up in this sitting is recognised by its
// serial number and not written again. A modem that refuses, goes silent or
// is pulled mid-write is logged with what it may hold, and the fleet goes on.
//
// Modems come either as a port that appears (a USB adapter plugged in with
// its modem) or as a new modem behind a port that stays: while a modem that
// is done stays plugged in, the port is looked at every `pollMs`, which
// finds the next modem there.

#include "link/fleet_log.h"
#include "link/installation.h"
#include "link/modem_engine.h"
#include "link/outcome_text.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <functional>

namespace vandrel::link {

struct FleetOptions {
    int comNumber = 1;
    // The port as the log names it; empty: "COM" and the number.
    QString portName;
    // Prove that the values survive a power cycle: a software reset before
    // the read back.
    bool proveByReset = false;
    // How often a port whose modem is done is looked at for the next one.
    // Longer than the modem's own idle time, so that polling never keeps a
    // modem that waits to be unplugged busy.
    int pollMs = 5000;
};

enum class FleetResult {
    SetUp,          // written, stored and verified
    AlreadyRight,   // held the installation already: nothing written, verified
    AlreadySetUp,   // set up earlier in this sitting: not written again
    NotVerified,    // stored, but the read back differs from the installation
    Refused,        // refused `command`
    NoAnswer,       // did not answer `command`
    PortLost,       // the port went during the set-up
    NoModem,        // no modem answered on the port
    KeyUnavailable, // the channel's key could not be read: nothing was sent
};

// One line of the log.
struct FleetEntry {
    QDateTime time;
    QString port;
    ModemIdentity identity;
    ModemValues before;
    ModemValues after;
    FleetResult result = FleetResult::NoModem;
    QString command;
    ModemMemory memory = ModemMemory::Unchanged;

    // The result as the log writes it ("set up", "refused ATCH5", ...).
    QString resultText() const;
    // What the modem may hold, where that is in doubt.
    QString detailText() const;
    QStringList fields() const;
    // The fields on one line, as a screen shows them.
    QString line() const;
    // Set up as the installation says (now or earlier in this sitting).
    bool succeeded() const;
};

enum class FleetPhase {
    Waiting,   // for a modem to be plugged in
    SettingUp, // a modem is being set up
    Unplug,    // the modem `identity` is done: unplug it
    Stopped,   // by the user, or the log could not be written
};

// What the user is told of a phase on `port`, in the active language; empty
// for Stopped.
QString phaseText(FleetPhase phase, const ModemIdentity& modem, const QString& port, const TextOf& text);
// How many of the sitting's modems were set up and how many were not.
QString summaryText(const QList<FleetEntry>& entries, const TextOf& text);

class Fleet : public QObject {
    Q_OBJECT
public:
    // The engine must stay the fleet's alone while it runs; its outcomes
    // are to be passed to onOutcome. `portPresent`: whether the port's device
    // is there now.
    Fleet(ModemEngine& engine, const Installation& installation, FleetOptions options, FleetLog log,
          std::function<bool()> portPresent, QObject* parent = nullptr);

    void start();
    // Ends the sitting: a write under way ends first; then the port is
    // closed and `released` runs.
    void stop(std::function<void()> released = [] {});
    // The devices or the port map changed, `msAgo` ago as far as known (a
    // watcher that lets a burst of changes settle tells it that late).
    void portsChanged(int msAgo = 0);
    void onOutcome(const Outcome& outcome);

    FleetPhase phase() const { return phase_; }
    const QList<FleetEntry>& entries() const { return entries_; }
    // Serial numbers set up and verified in this sitting.
    const QSet<quint64>& done() const { return done_; }

    std::function<void(FleetPhase phase, const ModemIdentity& modem)> onPhase;
    std::function<void(const FleetEntry& entry)> onEntry;
    // The log could not be written (its path, the system's words): the fleet
    // has stopped, so that no modem goes unrecorded.
    std::function<void(const QString& path, const QString& reason)> onLogFailed;

private:
    enum class Step { Idle, Probing, Resetting, FindingAgain, ReadingBack };

    void probe(int appearedMsAgo = 0);
    void setPhase(FleetPhase phase, const ModemIdentity& modem = {});
    std::optional<ModemValues> decide(const ValuesRead& found);
    // Told and logged; false when the log could not be written (the fleet
    // has then stopped).
    bool record(const FleetEntry& entry);
    void finishWith(const FleetEntry& entry);
    void failed(const Failed& failure);
    void verified(const ModemValues& after);
    FleetEntry entryFor(FleetResult result) const;

    ModemEngine& engine_;
    Installation installation_;
    FleetOptions options_;
    FleetLog log_;
    std::function<bool()> portPresent_;
    QTimer poll_;

    FleetPhase phase_ = FleetPhase::Stopped;
    Step step_ = Step::Idle;
    QSet<quint64> done_;
    // The modem the port holds as far as the fleet knows, and whether it
    // was dealt with (done, or failed and logged) while it stays plugged in.
    std::optional<quint64> onPort_;
    bool dealtWith_ = false;
    // Stopping: the write under way ends and is logged, nothing new starts.
    bool stopping_ = false;
    bool loggedNoModem_ = false;
    // The modem being set up.
    ModemIdentity identity_;
    ModemValues before_;
    bool written_ = false;
    bool alreadySetUp_ = false;
    QList<FleetEntry> entries_;
};

} // namespace vandrel::link
