#include "sim_loop.h"

#include "command_line.h"
#include "modem_wire.h"
#include "pseudo_terminal.h"
#include "record_file.h"
#include "signal_pipe.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace vandrel::tools::sim {

namespace {

using std::chrono::milliseconds;

// On CLOCK_MONOTONIC, which every process on the machine shares (steady_clock is that clock).
long long nanoseconds(SimLoop::TimePoint at)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

// The command of a handled line: its two letters, "+++", or empty.
std::string commandName(const std::string& text)
{
    if (text == "+++")
        return text;
    const std::optional<CommandLine> command = parseCommandLine(text);
    return command ? command->name : std::string();
}

// More than this waiting to go out to the client, and a radio line finds the
// modem's buffer full and is lost, so that a period shorter than a line's time
// on the wire cannot pile up without end.
constexpr std::size_t kMaxWaitingBytes = 256;

} // namespace

SimLoop::SimLoop(PseudoTerminal& port, Modem& modem, RecordFile& record, RecordFile& timing, RecordFile& air,
                 const LoopSettings& settings)
    : port_(port), modem_(modem), record_(record), timing_(timing), air_(air), settings_(settings),
      baudCode_(modem.parameters().bd), random_(settings.seed)
      // Its own stream, so that adding noise does not change the lines.
      ,
      radio_(settings.seed ^ 0x9E3779B97F4A7C15ULL, settings.radioTexts)
{
}

LoopResult SimLoop::run(int signalFd)
{
    LoopResult result;
    nextNoise_ = Clock::now();
    lastClientByte_ = nextNoise_;
    airStartAt_ = nextNoise_ + settings_.airStart;
    nextRadioLine_ = nextNoise_ + settings_.radioLines;
    // What the modem sent on the air up to the end goes into the record too.
    const auto finish = [this](LoopResult& result, LoopEnd end) -> LoopResult& {
        const TimePoint now = Clock::now();
        modem_.advance(now);
        for (const Modem::AirPacket& packet : modem_.takeAir())
            recordAir(packet);
        result.end = result.error.empty() ? end : LoopEnd::Failed;
        return result;
    };
    for (;;) {
        TimePoint now = Clock::now();
        if (unplugAt_ && now >= *unplugAt_) {
            // What fell due before the plug was pulled still happened.
            modem_.advance(*unplugAt_);
            collect(now);
            pullPlug();
        }
        if (!unplugged_ && idleLongEnough(now))
            pullPlug();
        if (unplugged_)
            return finish(result, LoopEnd::Unplugged);
        modem_.advance(now);
        collect(now);
        if (settings_.noise && now >= nextNoise_)
            makeNoise(now);
        makeFlood(now);
        makeRadioLine(now);
        sendPending(now, result.error);
        if (!result.error.empty())
            return finish(result, LoopEnd::Failed);
        if (vanishing_ && queue_.empty() && received_.empty()) {
            letClientRead(signalFd);
            return finish(result, LoopEnd::Vanished);
        }

        std::array<pollfd, 2> fds{{{port_.masterFd(), POLLIN, 0}, {signalFd, POLLIN, 0}}};
        if ((!queue_.empty() || !received_.empty()) && blocked_)
            fds[0].events |= POLLOUT;
        const std::optional<Clock::duration> wait = pollTimeout(now);
        timespec timeout{};
        if (wait) {
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(*wait).count();
            timeout = {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
        }
        if (::ppoll(fds.data(), fds.size(), wait ? &timeout : nullptr, nullptr) < 0) {
            if (errno == EINTR)
                continue;
            result.error = std::string("poll: ") + std::strerror(errno);
            return finish(result, LoopEnd::Failed);
        }
        if (fds[1].revents != 0) {
            const int signal = takeSignal(signalFd);
            if (signal == SIGUSR1)
                pullPlug();
            else if (signal != 0)
                return finish(result, LoopEnd::Stopped);
            continue;
        }
        now = Clock::now();
        if (fds[0].revents & POLLOUT)
            blocked_ = false;
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR))
            readInput(now, result.error);
        if (!result.error.empty())
            return finish(result, LoopEnd::Failed);
    }
}

void SimLoop::pullPlug()
{
    modem_.powerOff();
    queue_.clear();
    sentOfFront_ = 0;
    unplugged_ = true;
}

// The client is done with the modem: it has written it, left command mode
// and sent nothing since for the idle time.
std::optional<SimLoop::TimePoint> SimLoop::idleDeadline() const
{
    if (settings_.unplugIdle.count() == 0 || !writeSeen_ || modem_.inCommandMode())
        return std::nullopt;
    return lastClientByte_ + settings_.unplugIdle;
}

bool SimLoop::idleLongEnough(TimePoint now) const
{
    const std::optional<TimePoint> deadline = idleDeadline();
    return deadline && now >= *deadline;
}

void SimLoop::collect(TimePoint now)
{
    for (Modem::Output& item : modem_.takeOutput())
        enqueue(std::move(item), now);
    for (const Modem::AirPacket& packet : modem_.takeAir())
        recordAir(packet);
    for (const Modem::Handled& command : modem_.takeHandled()) {
        writeTiming(command.receivedAt, "command", command.text);
        append(record_, settings_.modemTag.empty() ? command.text : settings_.modemTag + " " + command.text, "record");
        const std::string name = commandName(command.text);
        writeSeen_ = writeSeen_ || name == "WR";
        if (settings_.unplugAfter && !unplugAt_ && name == settings_.unplugAfter->command)
            unplugAt_ = command.receivedAt + milliseconds(settings_.unplugAfter->ms);
        if (settings_.vanishAfter > 0 && ++handledCount_ >= settings_.vanishAfter)
            vanishing_ = true;
    }
}

void SimLoop::readInput(TimePoint now, std::string& error)
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(port_.masterFd(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n <= 0) {
            error = std::string("reading the pseudo-terminal: ") + (n == 0 ? "end of file" : std::strerror(errno));
            return;
        }
        // The speed is read when the bytes are taken: a client that changes
        // speed between sending and our read is as unlucky as with a UART.
        const bool atLineRate = port_.lineBitsPerSecond() == bitsPerSecond(baudCode_);
        lastClientByte_ = now;
        // One byte at a time, so that a vanishing port takes no command after
        // its last one, and an unplugged modem none after the plug was pulled.
        for (ssize_t i = 0; i < n && !vanishing_ && !unplugged_; ++i) {
            modem_.receive(std::string_view(buffer + i, 1), atLineRate, now);
            collect(now);
            if (unplugAt_ && now >= *unplugAt_)
                pullPlug();
        }
    }
}

// Two stages, as on a real line. The wire: bytes leave the modem one after
// another (at the line's pace when paced) and land in the receiver of the
// client's serial port. The receiver: hands what it holds to the client at
// once, or, with a receive FIFO, when it holds the trigger level or the line
// has been quiet for four byte times (a UART's character time-out).
void SimLoop::sendPending(TimePoint now, std::string& error)
{
    while (!queue_.empty() && !blocked_) {
        Modem::Output& front = queue_.front();
        if (front.newBaudCode >= 0) {
            baudCode_ = static_cast<unsigned>(front.newBaudCode);
            queue_.pop_front();
            continue;
        }
        if (sentOfFront_ == 0 && front.notBefore > now)
            break; // a late answer
        // A line that was quiet until a late answer starts sending then.
        if (sentOfFront_ == 0)
            wireClock_ = std::max(wireClock_, front.notBefore);
        if (settings_.split && now < nextSplitByte_)
            break;
        std::size_t count = settings_.split ? 1 : std::string::npos;
        if (settings_.paced) {
            // Only the bytes whose last bit has arrived by now.
            const auto due = (now - wireClock_) / byteTime();
            if (due <= 0)
                break;
            count = std::min(count, static_cast<std::size_t>(due));
        }
        std::string bytes = front.bytes.substr(sentOfFront_, count);
        if (port_.lineBitsPerSecond() != bitsPerSecond(baudCode_))
            std::transform(bytes.begin(), bytes.end(), bytes.begin(), ModemWire::garbled);
        received_ += bytes;
        sentOfFront_ += bytes.size();
        if (settings_.paced)
            wireClock_ += static_cast<long>(bytes.size()) * byteTime();
        lastArrival_ = settings_.paced ? wireClock_ : now;
        if (sentOfFront_ >= front.bytes.size()) {
            if (!front.fromAir && !front.bytes.empty())
                replyEnds_.push_back(
                    ReplyEnd{delivered_ + received_.size(),
                             recordableText(front.bytes.substr(0, front.bytes.find_last_not_of('\r') + 1))});
            queue_.pop_front();
            sentOfFront_ = 0;
        }
        if (settings_.split) {
            nextSplitByte_ = now + kSplitGap;
            break;
        }
    }
    deliver(now, error);
}

void SimLoop::deliver(TimePoint now, std::string& error)
{
    if (received_.empty() || blocked_)
        return;
    const bool fifo = settings_.paced && settings_.rxFifo > 0;
    if (fifo && received_.size() < settings_.rxFifo && now < lastArrival_ + 4 * byteTime())
        return;
    const ssize_t n = ::write(port_.masterFd(), received_.data(), received_.size());
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            blocked_ = true;
        else if (errno != EINTR)
            error = std::string("writing the pseudo-terminal: ") + std::strerror(errno);
        return;
    }
    received_.erase(0, static_cast<std::size_t>(n));
    delivered_ += static_cast<std::uint64_t>(n);
    while (!replyEnds_.empty() && replyEnds_.front().end <= delivered_) {
        writeTiming(now, "reply", replyEnds_.front().text);
        replyEnds_.pop_front();
    }
}

// Stray bytes such as a radio picks up: only in data mode and only between
// answers, never a CR, so they can only spoil the start of the next line.
void SimLoop::makeNoise(TimePoint now)
{
    if (!modem_.inCommandMode() && queue_.empty()) {
        std::string bytes(std::uniform_int_distribution<int>(1, 4)(random_), '\0');
        for (char& c : bytes) {
            do
                c = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random_));
            while (c == '\r');
        }
        enqueue(Modem::Output{std::move(bytes), -1, true}, now);
    }
    nextNoise_ = now + milliseconds(std::uniform_int_distribution<int>(200, 1500)(random_));
}

// Data from the air goes out whenever the modem is in data mode and has
// nothing else to send, so it fills the line; pacing holds it to the rate.
void SimLoop::makeFlood(TimePoint now)
{
    if (settings_.airFlood == AirFlood::None || now < airStartAt_ || modem_.inCommandMode() || !queue_.empty())
        return;
    std::string bytes;
    if (settings_.airFlood == AirFlood::Lines) {
        char line[16];
        std::snprintf(line, sizeof line, "%07u\r", ++floodCount_ % 10000000u);
        bytes = line;
    } else {
        constexpr std::size_t kChunk = 64;
        for (std::size_t i = 0; i < kChunk; ++i)
            bytes += static_cast<char>('A' + floodCount_++ % 26);
    }
    enqueue(Modem::Output{std::move(bytes), -1, true}, now);
}

// Other stations send whenever they like. In command mode the module takes
// nothing from the air (what arrives then is lost to it, not held back), so
// the lines stop there; in the guard time around "+++" it is still in
// transparent mode and passes them on. A line goes behind whatever waits to
// be sent, so it never cuts an answer in two.
void SimLoop::makeRadioLine(TimePoint now)
{
    if (settings_.radioLines.count() == 0 || now < nextRadioLine_)
        return;
    std::size_t waiting = 0;
    for (const Modem::Output& item : queue_)
        waiting += item.bytes.size();
    if (!modem_.inCommandMode() && waiting <= kMaxWaitingBytes)
        enqueue(Modem::Output{radio_.nextLine(), -1, true}, now);
    // Lines that fell due while the loop was busy elsewhere are not made up for.
    nextRadioLine_ += settings_.radioLines;
    if (nextRadioLine_ <= now)
        nextRadioLine_ = now + settings_.radioLines;
}

void SimLoop::enqueue(Modem::Output item, TimePoint now)
{
    // A line that was quiet starts sending now, not in the past.
    if (queue_.empty())
        wireClock_ = std::max(wireClock_, now);
    queue_.push_back(std::move(item));
}

SimLoop::Clock::duration SimLoop::byteTime() const
{
    // Start bit, 8 data bits, stop bit.
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(10'000'000'000LL) /
                                                       bitsPerSecond(baudCode_));
}

// A client can set these times beside its own (see nanoseconds).
void SimLoop::writeTiming(TimePoint at, const char* what, const std::string& text)
{
    if (!timing_.isOpen())
        return;
    append(timing_, stamp(at) + what + " " + text, "timing record");
}

void SimLoop::append(RecordFile& file, const std::string& line, const char* name)
{
    if (file.isOpen() && !file.append(line) && !recordFailed_) {
        recordFailed_ = true;
        std::fprintf(stderr, "vandrel-sim: cannot write to the %s: %s\n", name, std::strerror(errno));
    }
}

// "<ns> ", or "<ns> <modem> " for a modem of a fleet.
std::string SimLoop::stamp(TimePoint at) const
{
    std::string text = std::to_string(nanoseconds(at)) + " ";
    if (!settings_.modemTag.empty())
        text += settings_.modemTag + " ";
    return text;
}

void SimLoop::recordAir(const Modem::AirPacket& packet)
{
    if (!air_.isOpen())
        return;
    const std::string time = stamp(packet.at);
    if (!packet.bytes.empty())
        append(air_, time + "data " + airText_.take(packet.bytes), "air record");
    if (packet.garbled > 0)
        append(air_, time + "garbled " + std::to_string(packet.garbled), "air record");
}

std::optional<SimLoop::Clock::duration> SimLoop::pollTimeout(TimePoint now) const
{
    std::vector<TimePoint> due;
    if (const auto deadline = modem_.nextDeadline())
        due.push_back(*deadline);
    if (!queue_.empty() && !blocked_) {
        TimePoint next = settings_.split ? nextSplitByte_ : now;
        if (sentOfFront_ == 0)
            next = std::max(next, queue_.front().notBefore);
        if (settings_.paced)
            next = std::max(next, wireClock_ + byteTime());
        due.push_back(next);
    }
    // A receiver that holds bytes short of its trigger level hands them on
    // when the line has been quiet long enough.
    if (!received_.empty() && !blocked_)
        due.push_back(settings_.paced && settings_.rxFifo > 0 ? lastArrival_ + 4 * byteTime() : now);
    // The flood starts at its time, and refills the queue as soon as it runs dry.
    if (settings_.airFlood != AirFlood::None && queue_.empty() && !modem_.inCommandMode())
        due.push_back(std::max(now, airStartAt_));
    if (settings_.noise)
        due.push_back(nextNoise_);
    if (settings_.radioLines.count() > 0)
        due.push_back(nextRadioLine_);
    if (unplugAt_)
        due.push_back(*unplugAt_);
    if (const std::optional<TimePoint> idle = idleDeadline())
        due.push_back(*idle);
    if (due.empty())
        return std::nullopt;
    // To the nanosecond: a guard time or a paced byte that came up to a
    // millisecond late would count against the client in a timing record.
    return std::max(Clock::duration::zero(), *std::min_element(due.begin(), due.end()) - now);
}

// The answer to the last command should reach the client before its port
// disappears, as it would from a module that is switched off afterwards.
// Bytes written to the master reach the slave's input a moment later, so an
// empty input right after the write proves nothing: wait a little first, then
// (up to half a second) until the client has read what came.
void SimLoop::letClientRead(int signalFd) const
{
    constexpr int kStepMs = 10;
    constexpr int kSettleSteps = 5;
    constexpr int kMaxSteps = 50;
    bool arrived = false;
    for (int step = 0; step < kMaxSteps; ++step) {
        const bool unread = port_.unreadByClient() > 0;
        arrived = arrived || unread;
        if (!unread && (arrived || step >= kSettleSteps))
            return;
        pollfd fd{signalFd, POLLIN, 0};
        if (::poll(&fd, 1, kStepMs) > 0)
            return;
    }
}

} // namespace vandrel::tools::sim
