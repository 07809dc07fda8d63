/*
 * Starts the modem simulator as a child process, talks to a serial device as a program would, and
 * parses the text files of commands, settings and air traffic. SimProcess learns the port number,
 * device path and serial from the simulator's output, and a SimPort can then open that path.
 * Output lines are consumed in order, so the waiting calls must follow the order in which modems
 * come and go. Within SimPort, readLine and readFor share pending_, which holds bytes received but
 * not yet handed out. The file readers depend on neither class.
 */
#include "sim_client.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace vandrel::tools::test {

namespace {

speed_t speedCode(int bitsPerSecond)
{
    switch (bitsPerSecond) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
    }
}

// "\x0D" and the like back into bytes; false when the text holds a malformed escape.
bool unescape(const QByteArray& text, QByteArray& bytes)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        bool ok = false;
        const int byte = text.mid(i + 2, 2).toInt(&ok, 16);
        // The length check catches a cut escape that toInt would accept: in "A\x0" the lone digit
        // parses as 0, but i + 4 is 5 and the text has 4 characters. Bytes decoded before the
        // failure stay in the output.
        if (text.mid(i, 2) != "\\x" || i + 4 > text.size() || !ok)
            return false;
        bytes += static_cast<char>(byte);
        // With the loop's own step this passes the four characters of an escape.
        i += 3;
    }
    return true;
}

constexpr qsizetype kSerialDigits = 16;

// "0013A20040010001 ": a modem's serial number as the records of a fleet name it.
bool isSerialWord(const QByteArray& word)
{
    // The space counts as part of the word, so a serial number that ends its line is not taken for
    // one.
    if (word.size() != kSerialDigits + 1 || !word.endsWith(' '))
        return false;
    for (char c : word.left(kSerialDigits))
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

QByteArray fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QList<RecordedCommand> readCommandRecord(const QString& path)
{
    QList<RecordedCommand> commands;
    QList<QByteArray> lines = fileText(path).split('\n');
    // Splitting even an empty text gives one element, so this also holds for a file that could not
    // be read. A last line without its newline is dropped, not taken as a command.
    lines.removeLast(); // after the last newline
    for (const QByteArray& line : lines) {
        if (isSerialWord(line.left(kSerialDigits + 1)))
            commands.append({QString::fromLatin1(line.left(kSerialDigits)), line.mid(kSerialDigits + 1)});
        else
            commands.append({QString(), line});
    }
    return commands;
}

QMap<QString, QString> readStateFile(const QString& path)
{
    QMap<QString, QString> values;
    for (const QByteArray& line : fileText(path).split('\n')) {
        const qsizetype equals = line.indexOf('=');
        // Only the first '=' divides the line, so a value may contain more of them. Lines with
        // nothing before it are skipped, and a repeated name keeps its last value.
        if (equals > 0 && !line.startsWith(';'))
            values.insert(QString::fromLatin1(line.left(equals).trimmed()),
                          QString::fromLatin1(line.mid(equals + 1).trimmed()));
    }
    return values;
}

bool writeFleetFile(const QString& path, const QStringList& modems)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(modems.join('\n').toUtf8() + '\n') > 0;
}

QByteArray AirRecord::data() const
{
    QByteArray all;
    for (const Packet& packet : packets)
        all += packet.data;
    return all;
}

qint64 AirRecord::garbled() const
{
    qint64 all = 0;
    for (const Packet& packet : packets)
        all += packet.garbled;
    return all;
}

// An unreadable file gives an invalid record, an empty one a valid record without packets. A
// malformed line clears valid for good, but the lines after it are still read.
AirRecord readAirRecord(const QString& path)
{
    AirRecord record;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return record;
    record.valid = true;
    for (QByteArray line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        qsizetype first = line.indexOf(' ');
        AirRecord::Packet packet;
        // Removing the optional serial leaves one layout for the code below: "100 0013A20040010001
        // data A\x0D" becomes "100 data A\x0D", which gives ns 100 and the two bytes 'A' and CR.
        // Only the first two spaces divide the line, so the data may contain spaces.
        if (const QByteArray modem = line.mid(first + 1, kSerialDigits + 1); isSerialWord(modem)) {
            packet.modem = QString::fromLatin1(modem.trimmed());
            line.remove(first + 1, kSerialDigits + 1);
        }
        const qsizetype second = line.indexOf(' ', first + 1);
        bool ok = false;
        if (first > 0 && second > first)
            packet.ns = line.left(first).toLongLong(&ok);
        const QByteArray kind = line.mid(first + 1, second - first - 1);
        const QByteArray rest = line.mid(second + 1);
        if (ok && kind == "data")
            ok = unescape(rest, packet.data) && !packet.data.isEmpty();
        else if (ok && kind == "garbled")
            packet.garbled = rest.toLongLong(&ok);
        else
            ok = false;
        if (!ok || (kind == "garbled" && packet.garbled <= 0)) {
            record.valid = false;
            continue;
        }
        record.packets.append(packet);
    }
    return record;
}

SimProcess::SimProcess(const QStringList& args, const QProcessEnvironment& environment)
    : process_(std::make_unique<QProcess>())
{
    process_->setProcessEnvironment(environment);
    process_->start(QStringLiteral(VANDREL_SIM_PATH), args);
    if (!process_->waitForStarted(5000))
        return;
    takeReadyLine(readOutputLine(5000));
}

QByteArray SimProcess::readOutputLine(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // One read may bring only part of a line, hence the loop. A complete line is still returned
    // after the process has ended; on a time-out the result is empty and a partial line stays
    // buffered for the next call.
    while (!process_->canReadLine() && !deadline.hasExpired() && process_->state() == QProcess::Running)
        process_->waitForReadyRead(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)));
    return process_->canReadLine() ? process_->readLine().trimmed() : QByteArray();
}

bool SimProcess::takeReadyLine(const QByteArray& line)
{
    const QList<QByteArray> words = line.split(' ');
    // "COM3 unplugged 0013A20040010001" also has three words, so the second must be checked or
    // "unplugged" would become the device path. A refused line, the empty one of a time-out
    // included, leaves the fields as they were.
    if (words.size() < 2 || words.size() > 3 || !words[0].startsWith("COM") || words[1] == "unplugged")
        return false;
    com_ = words[0].mid(3).toInt();
    device_ = QString::fromLocal8Bit(words[1]);
    serial_ = words.size() == 3 ? QString::fromLatin1(words[2]) : QString();
    return true;
}

bool SimProcess::waitForModem(int timeoutMs)
{
    return takeReadyLine(readOutputLine(timeoutMs));
}

// Takes one line off the output whatever it says; a line of another kind gives an empty result and
// is gone for waitForModem too.
QString SimProcess::waitForUnplugged(int timeoutMs)
{
    const QList<QByteArray> words = readOutputLine(timeoutMs).split(' ');
    return words.size() == 3 && words[1] == "unplugged" ? QString::fromLatin1(words[2]) : QString();
}

void SimProcess::unplug()
{
    // The process id is 0 once the process has ended, and kill() with 0 would signal the test's
    // own process group.
    if (process_->state() != QProcess::NotRunning)
        ::kill(static_cast<pid_t>(process_->processId()), SIGUSR1);
}

SimProcess::~SimProcess()
{
    if (process_->state() != QProcess::NotRunning)
        stop(SIGKILL);
}

// Returns the exit code, or -1 when a signal ended the process or it is still running after five
// seconds.
int SimProcess::stop(int signal)
{
    if (process_->state() == QProcess::NotRunning)
        return process_->exitStatus() == QProcess::NormalExit ? process_->exitCode() : -1;
    ::kill(static_cast<pid_t>(process_->processId()), signal);
    return waitForExit(5000);
}

int SimProcess::waitForExit(int timeoutMs)
{
    // waitForFinished also returns false for a process that had already finished, so the state
    // decides whether this was a time-out.
    if (!process_->waitForFinished(timeoutMs) && process_->state() != QProcess::NotRunning)
        return -1;
    return process_->exitStatus() == QProcess::NormalExit ? process_->exitCode() : -1;
}

SimPort::SimPort(const QString& device, int bitsPerSecond)
{
    // O_CLOEXEC keeps the descriptor out of programs started later, which would otherwise hold the
    // device open after this port closes it.
    fd_ = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ >= 0 && !setSpeed(bitsPerSecond)) {
        ::close(fd_);
        fd_ = -1;
    }
}

SimPort::~SimPort()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// Raw mode matters to readLine: with the terminal's usual input translation a CR would arrive as a
// newline and no line would ever end.
bool SimPort::setSpeed(int bitsPerSecond)
{
    termios settings{};
    if (::tcgetattr(fd_, &settings) != 0)
        return false;
    ::cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    return ::cfsetispeed(&settings, speedCode(bitsPerSecond)) == 0 &&
        ::cfsetospeed(&settings, speedCode(bitsPerSecond)) == 0 && ::tcsetattr(fd_, TCSANOW, &settings) == 0;
}

// The descriptor does not block, so a full buffer shows as EAGAIN and the write is repeated. Other
// errors drop the rest without a report.
void SimPort::send(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n < 0 && errno != EINTR && errno != EAGAIN)
            return;
    }
}

// Returns the line with its CR and keeps what follows: of "OK\r12" the "12" waits for the next
// call. On a time-out the result is empty and a partial line stays in pending_.
QByteArray SimPort::readLine(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (const qsizetype cr = pending_.indexOf('\r'); cr >= 0) {
            const QByteArray line = pending_.left(cr + 1);
            pending_.remove(0, cr + 1);
            return line;
        }
        if (deadline.hasExpired())
            return {};
        // readFor empties pending_ and returns its bytes ahead of the new ones, so nothing is
        // doubled here. It uses its whole time even when data arrives early; the short slices let
        // a finished line be noticed soon.
        pending_ += readFor(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 20)));
    }
}

QByteArray SimPort::readFor(int ms)
{
    QByteArray received = std::exchange(pending_, {});
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        pollfd fd{fd_, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(deadline.remainingTime())) <= 0)
            continue;
        if (!(fd.revents & POLLIN))
            break; // hung up: nothing more will come
        char buffer[256];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0)
            received.append(buffer, n);
    }
    return received;
}

bool SimPort::waitForHangUp(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        pollfd fd{fd_, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(deadline.remainingTime())) > 0) {
            if (fd.revents & (POLLHUP | POLLERR))
                return true;
            // Waiting data is read and thrown away, or poll would keep returning at once for the
            // same bytes. It is lost to readLine.
            char buffer[256];
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n == 0 || (n < 0 && errno == EIO))
                return true;
        }
    }
    return false;
}

bool SimPort::enterCommandMode(int guardMs)
{
    // The escape needs silence before it and after it, and goes out without a CR. With guardMs
    // 1000 this sleeps 2000 ms, then waits up to 4000 ms for the answer. A line still unread from
    // before would be taken as that answer.
    QThread::msleep(static_cast<unsigned long>(2 * guardMs));
    send("+++");
    return readLine(guardMs * 3 + 1000) == "OK\r";
}

// Returns only the first line of the answer, CR included, or nothing after a second; further lines
// wait for readLine.
QByteArray SimPort::command(const QByteArray& text)
{
    send(text + '\r');
    return readLine(1000);
}

} // namespace vandrel::tools::test
