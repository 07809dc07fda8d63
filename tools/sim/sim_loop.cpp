#include "sim_loop.h"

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

SimLoop::SimLoop(PseudoTerminal& port, Modem& modem, RecordFile& record, const LoopSettings& settings)
    : port_(port)
    , modem_(modem)
    , record_(record)
    , settings_(settings)
    , baudCode_(modem.parameters().bd)
    , random_(settings.seed)
{
}

LoopResult SimLoop::run(int signalFd)
{
    LoopResult result;
    nextNoise_ = Clock::now();
    for (;;) {
        TimePoint now = Clock::now();
        modem_.advance(now);
        collect();
        if (settings_.noise && now >= nextNoise_)
            makeNoise(now);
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

void SimLoop::collect()
{
    for (Modem::Output& item : modem_.takeOutput())
        queue_.push_back(std::move(item));
    for (const std::string& line : modem_.takeHandled()) {
        if (record_.isOpen() && !record_.append(line) && !recordFailed_) {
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
            collect();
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
        std::string bytes = front.bytes.substr(sentOfFront_, settings_.split ? 1 : std::string::npos);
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
        if (sentOfFront_ >= front.bytes.size()) {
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
        queue_.push_back(Modem::Output{std::move(bytes), -1});
    }
    nextNoise_ = now + milliseconds(std::uniform_int_distribution<int>(200, 1500)(random_));
}

int SimLoop::pollTimeout(TimePoint now) const
{
    std::vector<TimePoint> due;
    if (const auto deadline = modem_.nextDeadline())
        due.push_back(*deadline);
    if (!queue_.empty() && !blocked_)
        due.push_back(settings_.split ? nextSplitByte_ : now);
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
