#pragma once
// The dialogue with the modem: port discovery, the handshake and its baud
// detection, the read of the parameters, editing and writing them back and
// the two presets. Only the modem's answers move it on; every answer has a
// time-out, and nothing of ours reaches the radio.

#include "link/handshake_timer.h"
#include "link/link_state.h"
#include "link/link_view.h"
#include "link/radio_group_model.h"
#include "link/serial_port.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace vandrel::link {

// The four radio groups of the window: the link shows what it reads in them.
struct LinkGroups {
    RadioGroupModel& COMPorts;
    RadioGroupModel& BaudRates;
    RadioGroupModel& PowerLevels;
    RadioGroupModel& Channels;
};

// How long the dialogue waits, in milliseconds.
struct LinkTimings {
    // One attempt of the handshake: the modem answers "+++" after its guard
    // time, 1 s from the factory. Below 9600 baud the attempt also waits for
    // "+++" and "OK" on the wire (12 to 50 ms), which would otherwise eat into
    // its margin. When neither 19200 nor 9600 answers, the handshake tries
    // the modem's six other rates, one attempt each: with these timings the
    // eight attempts take 9.7 s, 10.9 s at most when the first "+++" must
    // wait for the guard time after our last byte.
    int handshakeTickMs = 1200;
    // Our silence before "+++": the modem takes "+++" as the escape only
    // after its guard time without a byte (1 s from the factory, the most we
    // can assume before we have read the modem); 200 ms more for the adapter's
    // buffers and the timer's slack.
    int guardSilenceMs = 1200;
    // A command's answer. The modem answers within milliseconds (storing takes
    // some tens); 2 s leave room for a loaded machine and a slow adapter, and
    // end well within the modem's own command-mode time-out, so that it still
    // takes the "ATCN" that follows a time-out.
    int answerMs = 2000;
    // The answer to "+++" comes after the guard time of silence that follows it.
    int escapeAnswerMs = 3000;
    // The modem leaves command mode by itself this long after the last valid
    // command (its CT, 10 s from the factory); Kelvara never changes it.
    int commandModeMs = 10000;
};

// What the link asks of the machine. The program uses the platform's answers;
// tests give their own devices and clock.
struct LinkSystem {
    // Whether a device could be opened now: the platform's test and the
    // serial lock file, as the open itself does them.
    std::function<bool(const QString& devicePath)> portAvailable;
    // Whether a device is still there (the open port's, which the
    // availability test cannot tell, as we hold it); true where the system
    // cannot say.
    std::function<bool(const QString& devicePath)> devicePresent;
    // A monotonic clock in milliseconds.
    std::function<qint64()> clockMs;

    // The running machine's.
    static LinkSystem platform();
};

class ModemLink {
public:
    // What the link is doing; the toolbar's commands wait for Idle.
    enum class Activity { Idle, Handshake, Reading, Writing };

    // A member of `system` left empty is the platform's.
    ModemLink(SerialPort& port, HandshakeTimer& timer, LinkView& view, LinkGroups groups,
              LinkSystem system = LinkSystem::platform(), LinkTimings timings = {});

    const LinkState& state() const { return s_; }
    Activity activity() const;
    bool busy() const { return step_ != Step::Idle; }

    // Where the port map and the network key file live (DataFolder).
    void setDataFolder(const QString& folder) { dataFolder_ = folder; }
    QString dataFolder() const { return dataFolder_; }
    const LinkTimings& timings() const { return t_; }

    // Start-up: the start values.
    void start();
    // Lists the ports that can be opened now, into the port list and COMPorts.
    void listPorts();
    // Lists the ports again while the program runs (devices came or went):
    // the selection stays on its port, no port is clicked, and the open port
    // stays open while its device is still where its number leads. When it is
    // not, the port is lost (one message, the selection cleared).
    void refreshPorts();
    // The program closes: everything stops, the port is closed; no message.
    void close();

    // The user picked port COMn: whatever ran is abandoned, and the
    // handshake finds the modem there and reads it.
    void connect(int comNumber);
    // The toolbar's commands; each does nothing while the link is busy or
    // no modem has answered.
    void read();
    void save();
    void applyKelvaraPreset();
    void applyFactoryPreset();
    // The user chose an item of a group: a pending change, or none.
    void chooseBaud(int position);
    void choosePower(int position);
    void chooseChannel(int position);

    // The timer's tick.
    void onTick();
    // One line from the modem, its closing CR included.
    void onLine(const QByteArray& line);
    // The open port failed (device gone, read error).
    void onPortLost(const QString& reason);

    // The modem's channel texts in channel order ("C" ... "17").
    static const QStringList& channelNames();

private:
    enum class Step {
        Idle,
        AwaitingSilence,  // before "+++": our side keeps quiet for the guard time
        Probing,          // the handshake's "+++" went out; the tick decides
        LeavingHandshake, // the handshake's "ATCN" went out; its "OK" starts the read
        Escaping,         // a read's or write's "+++" went out; waits for "OK"
        Commanding,       // a command went out; waits for its answer
        Leaving,          // after a refusal or time-out; "OK" to each of leave_
    };
    // KelvaraRate: a modem found at another rate is set to 19200 baud.
    enum class Sequence { None, Handshake, Read, Write, Preset, KelvaraRate };
    struct Command {
        QString text;      // as on the wire, CR included
        bool valueAnswer;  // a query, answered by a value; else by "OK"
        const char* label; // the trace line before it; none: the command itself
    };
    // What a queued write took over, so that a write that does not complete
    // leaves the current values and the pending changes as they were.
    struct WriteUndo {
        std::optional<int> powerLevel, newPowerLevel, channel, newChannel;
        std::optional<BaudCode> newBaudCode;
    };
    // Settings that the modem accepted ("OK") and holds in its working memory
    // but has not stored: the power level, and the channel with its key and
    // encryption switch. A new baud code is set back before the modem leaves
    // command mode (it would take it up then and answer at another rate).
    struct Unstored {
        bool power = false;
        bool channel = false;
        Unstored operator|(const Unstored& o) const { return {power || o.power, channel || o.channel}; }
    };
    // Per port: when our last byte has left, and until when the modem there
    // may still be in command mode without our knowing.
    struct PortTimes {
        qint64 quietSince = 0;
        qint64 commandModeUntil = 0;
    };
    struct Box {
        QString message;
        bool atPointer = false;        // the information box at the mouse pointer
        bool clearPortChoice = false;  // then COMPorts shows no selection
        bool offerKelvaraRate = false; // a question: set the modem to 19200 baud?
    };

    qint64 now() const { return sys_.clockMs(); }
    void send(const QString& command);
    void trace(const char* key);
    QString text(const char* key) const { return view_.text(key); }
    bool openAt(int baudRate, int comNumber);
    void failedToOpen(int n, const std::exception& error);

    void escape();
    void sendEscape();
    void probeEnded();
    void startSearch();
    void probeNextRate();
    int probeMs() const;
    QString searchStatus() const;
    void notAValidPort();
    void offerKelvaraRate();
    void askToSetKelvaraRate(const QString& question);
    void setKelvaraRate();
    QString failureText(bool refusal, const QString& command) const;
    void startRead();
    void startWrite(Sequence kind, const QStringList& commands, const char* traceKey);
    void startPreset(BaudCode code, const QStringList& commands, const char* traceKey);
    void sendNext();
    void answered(const QString& reply);
    void showValue(const QString& command, const std::optional<QString>& value);
    void finished();
    void endWriting();
    void refused();
    void timedOut(const QString& command);
    void leaveAfterFailure(const QString& message);
    void sendLeave();
    void failed();
    void commandModeMayLast(qint64 until);
    bool inValidCommandMode() const;
    qint64 silenceStillNeeded() const;
    void abandon();
    void settle();
    void select(RadioGroupModel& group, int position);
    bool canStart() const;

    void rememberBeforeWrite();
    void restoreBeforeWrite();
    void noteAccepted(const QString& command);
    static void appendChannel(QStringList& commands, int channel, const QString& key);

    SerialPort& port_;
    HandshakeTimer& timer_;
    LinkView& view_;
    LinkGroups g_;
    LinkSystem sys_;
    LinkState s_;
    LinkTimings t_;
    QString dataFolder_;

    Step step_ = Step::Idle;
    Sequence sequence_ = Sequence::None;
    // Counts the abandoned sequences: a question box that returns to a
    // different count was overtaken (a lost port, the close).
    quint64 abandoned_ = 0;
    // The handshake's rates still to try, and which attempt runs (1 = the
    // first rate).
    QList<BaudCode> untried_;
    int attempt_ = 0;
    QList<Command> queue_;
    std::optional<Command> current_;
    qint64 sentAt_ = 0;
    bool escapeAnswered_ = false;
    // The modem answered "OK" to our "+++" and has not left command mode since.
    bool inCommandMode_ = false;
    qint64 lastValidCommandAt_ = 0;
    QHash<int, PortTimes> portTimes_;
    QString failure_;
    // The commands that leave command mode after a failure, still to send.
    QStringList leave_;
    // The running write's baud code (ATBD, or ATRE's factory code) was accepted.
    bool baudAccepted_ = false;
    std::optional<Box> box_;
    bool selecting_ = false;
    // The key of the running write, to keep its echo out of the trace.
    QString keyInUse_;

    std::optional<WriteUndo> undo_;
    Unstored accepted_; // by the running write
    Unstored unstored_; // left by writes that did not end; the next write sets them back
    // The baud code the running write sends; a click on the baud group while
    // it runs changes only the pending change.
    std::optional<BaudCode> writeBaudCode_;
};

} // namespace vandrel::link
