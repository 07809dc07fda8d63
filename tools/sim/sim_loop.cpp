#include "sim_loop.h"

#include "command_line.h"
#include "pseudo_terminal.h"
#include "record_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace vandrel::tools::sim {

namespace {

using std::chrono::milliseconds;

// How a byte sent at one rate looks to a receiver set to another: never the
// byte itself and never a CR, so no answer can be read at the wrong speed.
char garbled(char c)
{
    return static_cast<char>((static_cast<unsigned char>(c) * 7u ^ 0x5Au) | 0x80u);
}

} // namespace

SimLoop::SimLoop(PseudoTerminal& port, Modem& modem, RecordFile& record, RecordFile& timing,
                 const LoopSettings& settings)
    : port_(port)
    , modem_(modem)
    , record_(record)
    , timing_(timing)
    , settings_(settings)
    , baudCode_(modem.parameters().bd)
    , random_(settings.seed)
{
}

LoopResult SimLoop::run(int signalFd)
{
    LoopResult result;
    nextNoise_ = Clock::now();
    airStartAt_ = nextNoise_ + settings_.airStart;
    for (;;) {
        TimePoint now = Clock::now();
        modem_.advance(now);
        collect(now);
        if (settings_.noise && now >= nextNoise_)
            makeNoise(now);
        makeFlood(now);
        sendPending(now, result.error);
        if (!result.error.empty())
            return result;
        if (vanishing_ && queue_.empty()) {
            letClientRead(signalFd);
            result.vanished = true;
            return result;
        }

        std::array<pollfd, 2> fds{{{port_.masterFd(), POLLIN, 0}, {signalFd, POLLIN, 0}}};
        if (!queue_.empty() && blocked_)
            fds[0].events |= POLLOUT;
        if (::poll(fds.data(), fds.size(), pollTimeout(now)) < 0) {
            if (errno == EINTR)
                continue;
            result.error = std::string("poll: ") + std::strerror(errno);
            return result;
        }
        if (fds[1].revents != 0)
            return result;
        now = Clock::now();
        if (fds[0].revents & POLLOUT)
            blocked_ = false;
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR))
            readInput(now, result.error);
        if (!result.error.empty())
            return result;
    }
}

void SimLoop::collect(TimePoint now)
{
    for (Modem::Output& item : modem_.takeOutput())
        enqueue(std::move(item), now);
    for (const Modem::Handled& command : modem_.takeHandled()) {
        writeTiming(command.receivedAt, "command", command.text);
        if (record_.isOpen() && !record_.append(command.text) && !recordFailed_) {
            recordFailed_ = true;
            std::fprintf(stderr, "vandrel-sim: cannot write to the record: %s\n", std::strerror(errno));
        }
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
        // One byte at a time, so that a vanishing port takes no command after
        // its last one.
        for (ssize_t i = 0; i < n && !vanishing_; ++i) {
            modem_.receive(std::string_view(buffer + i, 1), atLineRate, now);
            collect(now);
        }
    }
}

void SimLoop::sendPending(TimePoint now, std::string& error)
{
    while (!queue_.empty() && !blocked_) {
        Modem::Output& front = queue_.front();
        if (front.newBaudCode >= 0) {
            baudCode_ = static_cast<unsigned>(front.newBaudCode);
            queue_.pop_front();
            continue;
        }
        if (settings_.split && now < nextSplitByte_)
            return;
        std::size_t count = settings_.split ? 1 : std::string::npos;
        if (settings_.paced) {
            // Only the bytes whose last bit has arrived by now.
            const auto due = (now - wireClock_) / byteTime();
            if (due <= 0)
                return;
            count = std::min(count, static_cast<std::size_t>(due));
        }
        std::string bytes = front.bytes.substr(sentOfFront_, count);
        if (port_.lineBitsPerSecond() != bitsPerSecond(baudCode_))
            std::transform(bytes.begin(), bytes.end(), bytes.begin(), garbled);
        const ssize_t n = bytes.empty() ? 0 : ::write(port_.masterFd(), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                blocked_ = true;
            else if (errno != EINTR)
                error = std::string("writing the pseudo-terminal: ") + std::strerror(errno);
            return;
        }
        sentOfFront_ += static_cast<std::size_t>(n);
        if (settings_.paced)
            wireClock_ += n * byteTime();
        if (sentOfFront_ >= front.bytes.size()) {
            if (!front.fromAir && !front.bytes.empty())
                writeTiming(now, "reply", recordableText(front.bytes.substr(0, front.bytes.find_last_not_of('\r') + 1)));
            queue_.pop_front();
            sentOfFront_ = 0;
        }
        if (settings_.split) {
            nextSplitByte_ = now + kSplitGap;
            return;
        }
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

// steady_clock is CLOCK_MONOTONIC, which every process on the machine shares,
// so a client can set these times beside its own.
void SimLoop::writeTiming(TimePoint at, const char* what, const std::string& text)
{
    if (!timing_.isOpen())
        return;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
    if (!timing_.append(std::to_string(ns) + " " + what + " " + text) && !recordFailed_) {
        recordFailed_ = true;
        std::fprintf(stderr, "vandrel-sim: cannot write to the timing record: %s\n", std::strerror(errno));
    }
}

int SimLoop::pollTimeout(TimePoint now) const
{
    std::vector<TimePoint> due;
    if (const auto deadline = modem_.nextDeadline())
        due.push_back(*deadline);
    if (!queue_.empty() && !blocked_) {
        TimePoint next = settings_.split ? nextSplitByte_ : now;
        if (settings_.paced)
            next = std::max(next, wireClock_ + byteTime());
        due.push_back(next);
    }
    // The flood starts at its time, and refills the queue as soon as it runs dry.
    if (settings_.airFlood != AirFlood::None && queue_.empty() && !modem_.inCommandMode())
        due.push_back(std::max(now, airStartAt_));
    if (settings_.noise)
        due.push_back(nextNoise_);
    if (due.empty())
        return -1;
    const auto wait = *std::min_element(due.begin(), due.end()) - now;
    if (wait <= Clock::duration::zero())
        return 0;
    // Round up: waking a little early would only spin until the deadline.
    return static_cast<int>(std::chrono::ceil<milliseconds>(wait).count());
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
