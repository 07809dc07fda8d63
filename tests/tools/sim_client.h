#pragma once
// The test's side of the simulated modem: its process and the serial port a program would open.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace vandrel::tools::test {

// vandrel-sim started with `args`, up to its ready line "COM<n> <device>"
// (with --fleet: "COM<n> <device> <serial>", the first modem plugged in).
class SimProcess {
public:
    explicit SimProcess(const QStringList& args,
                        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    ~SimProcess();

    bool ready() const { return com_ > 0; }
    int com() const { return com_; }
    // The port and, in a fleet, the serial number of the modem plugged in last.
    const QString& device() const { return device_; }
    const QString& serial() const { return serial_; }
    QProcess& process() { return *process_; }

    // Sends `signal` and waits for the exit; the exit code, -1 if it did not end normally.
    int stop(int signal);
    // Waits for the process to end by itself; its exit code, -1 if it did not.
    int waitForExit(int timeoutMs);

    // A fleet: pulls the plug of the modem now (SIGUSR1), or plugs the next
    // one in when none is.
    void unplug();
    // Waits for the line "COM<n> unplugged <serial>"; the serial, empty when
    // none came in time (or another line came first).
    QString waitForUnplugged(int timeoutMs);
    // Waits for the next modem's ready line; device() and serial() are then
    // the new modem's. False when none came in time.
    bool waitForModem(int timeoutMs);

private:
    QByteArray readOutputLine(int timeoutMs);
    bool takeReadyLine(const QByteArray& line);

    std::unique_ptr<QProcess> process_;
    int com_ = 0;
    QString device_;
    QString serial_;
};

// The slave end of the pseudo-terminal, opened and set up as a serial port.
class SimPort {
public:
    SimPort(const QString& device, int bitsPerSecond);
    ~SimPort();
    SimPort(const SimPort&) = delete;
    SimPort& operator=(const SimPort&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    bool setSpeed(int bitsPerSecond);
    void send(const QByteArray& bytes);
    // The bytes up to and including the next CR; empty when none came in time.
    QByteArray readLine(int timeoutMs);
    // Everything that arrives within `ms`.
    QByteArray readFor(int ms);
    // True when the other end went away within the time.
    bool waitForHangUp(int timeoutMs);

    // "+++" after twice `guardMs` of silence; true when "OK\r" followed.
    bool enterCommandMode(int guardMs);
    // A command with its CR, answered by one line.
    QByteArray command(const QByteArray& text);

private:
    int fd_ = -1;
    QByteArray pending_;
};

// What vandrel-sim's --air record says the modem transmitted, read back.
struct AirRecord {
    struct Packet {
        qint64 ns = 0;      // CLOCK_MONOTONIC, when it went out
        QByteArray data;    // the bytes, unescaped; a hidden key value shows as its marker
        qint64 garbled = 0; // or: this many bytes that came at the wrong rate
        QString modem;      // in a fleet, the serial number of the modem that sent it
    };
    QList<Packet> packets;
    bool valid = false; // the file could be read and every line was understood

    // All data packets in order, joined.
    QByteArray data() const;
    // All garbled bytes.
    qint64 garbled() const;
};

// Reads a record written by --air FILE: lines "<ns> data <text>", the text
// with \xNN for control bytes and the backslash, and "<ns> garbled <count>";
// in a fleet each with the modem's serial number after the time.
AirRecord readAirRecord(const QString& path);

// A line of the command record (--record FILE): the command as received, and
// in a fleet the serial number of the modem that received it.
struct RecordedCommand {
    QString modem;
    QByteArray text;
    bool operator==(const RecordedCommand&) const = default;
};
QList<RecordedCommand> readCommandRecord(const QString& path);

// What a modem's state file holds: "BD" -> "4", "CH" -> "11", ... (the
// hexadecimal text as stored); empty when the file cannot be read.
QMap<QString, QString> readStateFile(const QString& path);

// Writes a fleet file of these lines ("serial=... baud-code=4 ..."); false when that failed.
bool writeFleetFile(const QString& path, const QStringList& modems);

} // namespace vandrel::tools::test
