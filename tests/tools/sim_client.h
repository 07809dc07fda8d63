#pragma once
// The test's side of the simulated modem: its process and the serial port a program would open.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace vandrel::tools::test {

// vandrel-sim started with `args`, up to its ready line "COM<n> <device>".
class SimProcess {
public:
    explicit SimProcess(const QStringList& args,
                        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    ~SimProcess();

    bool ready() const { return com_ > 0; }
    int com() const { return com_; }
    const QString& device() const { return device_; }
    QProcess& process() { return *process_; }

    // Sends `signal` and waits for the exit; the exit code, -1 if it did not end normally.
    int stop(int signal);
    // Waits for the process to end by itself; its exit code, -1 if it did not.
    int waitForExit(int timeoutMs);

private:
    std::unique_ptr<QProcess> process_;
    int com_ = 0;
    QString device_;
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
    };
    QList<Packet> packets;
    bool valid = false; // the file could be read and every line was understood

    // All data packets in order, joined.
    QByteArray data() const;
    // All garbled bytes.
    qint64 garbled() const;
};

// Reads a record written by --air FILE: lines "<ns> data <text>", the text
// with \xNN for control bytes and the backslash, and "<ns> garbled <count>".
AirRecord readAirRecord(const QString& path);

} // namespace vandrel::tools::test
