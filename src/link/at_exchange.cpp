#include "link/at_exchange.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace vandrel::link {

namespace {

constexpr QLatin1StringView kEscape("+++");
constexpr QLatin1StringView kOK("OK");
constexpr QLatin1StringView kError("ERROR");
// The commands whose "OK" ends command mode: leaving it, and the software
// reset, after which the modem starts up in transparent mode.
constexpr QLatin1StringView kLeave("ATCN\r");
constexpr QLatin1StringView kReset("ATFR\r");

// How long `bytes` bytes take on the wire at `baud`: 10 bits each (start,
// 8 data, stop), rounded up to whole milliseconds.
qint64 msOnWire(qsizetype bytes, int baud)
{
    return (qint64(bytes) * 10 * 1000 + baud - 1) / std::max(1, baud);
}

bool isHexValue(const QString& reply)
{
    if (reply.isEmpty())
        return false;
    return std::all_of(reply.begin(), reply.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
}

// After the hold, the "OK" of a modem whose guard time we have seen comes
// within this margin; one that comes later is taken on arrival.
constexpr int kHoldMarginMs = 5;

} // namespace

AtExchange::AtExchange(SerialPort& port, HandshakeTimer& timer, std::function<qint64()> clockMs, LinkTimings timings)
    : port_(port), timer_(timer), clock_(std::move(clockMs)), t_(timings)
{
}

// Whatever the sending starts is in place before the bytes go out: an answer
// may be handed over before putString returns.
void AtExchange::send(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    // Our side is quiet once the last of these bits has left the wire.
    memory().quietSince = now() + msOnWire(bytes.size(), port_.baud());
    port_.putString(bytes);
}

void AtExchange::escape(const EscapePlan& plan, std::function<void()> sending, Done done)
{
    plan_ = plan;
    sending_ = std::move(sending);
    done_ = std::move(done);
    const PortMemory& m = memory();
    const qint64 quietEnough = m.quietSince ? *m.quietSince + plan_.silenceMs : 0;
    const qint64 modemFree = plan_.afterCommandMode ? m.commandModeUntil : 0;
    const qint64 wait = std::max(quietEnough, modemFree) - now();
    if (plan_.afterCommandMode && m.commandModeUntil <= now())
        inCommandMode_ = false;
    if (wait > 0) {
        state_ = State::WaitingForSilence;
        waitIsForModem_ = modemFree > quietEnough;
        timer_.start(int(std::min<qint64>(wait, INT_MAX)));
        return;
    }
    sendEscape();
}

void AtExchange::sendEscape()
{
    state_ = State::Escaping;
    waitIsForModem_ = false;
    holdPassed_ = false;
    lastLineOk_ = false;
    inCommandMode_ = false;
    if (sending_)
        std::exchange(sending_, nullptr)();
    escapeSentAt_ = now();
    timer_.start(plan_.holdMs);
    send(kEscape);
}

void AtExchange::command(const QString& text, bool query, Done done)
{
    command_ = text;
    query_ = query;
    done_ = std::move(done);
    state_ = State::Commanding;
    timer_.start(t_.answerMs);
    send(text);
}

void AtExchange::onLine(const QString& reply, bool cut)
{
    switch (state_) {
    case State::Escaping: {
        const bool ok = !cut && reply == kOK;
        lastLineOk_ = ok;
        if (ok)
            lastOkAt_ = now();
        if (ok && holdPassed_)
            escapeAnswered(lastOkAt_);
        break;
    }
    case State::Commanding:
        // A line cut for its length is nobody's answer.
        if (cut)
            break;
        if (reply == kError) {
            finish(Result::Refused);
        } else if (query_ ? isHexValue(reply) : reply == kOK) {
            validAnswer();
            if (!query_ && (command_ == kLeave || command_ == kReset)) {
                inCommandMode_ = false;
                memory().commandModeUntil = 0;
            }
            finish(Result::Answered, reply);
        }
        // Anything else (an empty line, what a device between echoes) is no answer.
        break;
    case State::Idle:
    case State::WaitingForSilence: break;
    }
}

void AtExchange::onTick()
{
    timer_.setEnabled(false);
    switch (state_) {
    case State::Idle: break;
    case State::WaitingForSilence: {
        // Whatever was to be waited for is over; the same check again
        // (nothing may have been sent meanwhile, but the rule is one).
        const EscapePlan plan = plan_;
        auto sending = std::move(sending_);
        auto done = std::move(done_);
        escape(plan, std::move(sending), std::move(done));
        break;
    }
    case State::Escaping:
        if (!holdPassed_) {
            holdPassed_ = true;
            if (lastLineOk_) {
                escapeAnswered(lastOkAt_);
            } else if (plan_.windowMs > plan_.holdMs) {
                timer_.start(plan_.windowMs - plan_.holdMs);
            } else {
                finish(Result::NoAnswer);
            }
        } else {
            finish(Result::NoAnswer);
        }
        break;
    case State::Commanding:
        // The modem may still be in command mode until its time-out after
        // its last valid answer; that was noted with the answer.
        finish(Result::NoAnswer);
        break;
    }
}

void AtExchange::escapeAnswered(qint64 okAt)
{
    PortMemory& m = memory();
    const int took = int(std::max<qint64>(1, okAt - escapeSentAt_));
    m.guardMs = m.guardMs ? std::min(*m.guardMs, took) : took;
    inCommandMode_ = true;
    lastValidAt_ = okAt;
    m.commandModeUntil = okAt + t_.commandModeMs;
    finish(Result::Answered, kOK);
}

void AtExchange::validAnswer()
{
    lastValidAt_ = now();
    memory().commandModeUntil = lastValidAt_ + t_.commandModeMs;
}

void AtExchange::finish(Result result, const QString& reply)
{
    timer_.setEnabled(false);
    state_ = State::Idle;
    sending_ = nullptr;
    if (Done done = std::exchange(done_, nullptr))
        done(result, reply);
}

void AtExchange::abandon()
{
    timer_.setEnabled(false);
    if (state_ == State::Escaping) {
        // The modem may take this "+++" yet, and stay in command mode for its
        // time-out after that; the next "+++" there waits for it.
        PortMemory& m = memory();
        m.commandModeUntil = std::max(m.commandModeUntil, escapeSentAt_ + plan_.windowMs + t_.commandModeMs);
    }
    inCommandMode_ = false;
    state_ = State::Idle;
    sending_ = nullptr;
    done_ = nullptr;
}

bool AtExchange::surelyInCommandMode() const
{
    return inCommandMode_ && now() - lastValidAt_ < t_.surelyInCommandModeMs;
}

EscapePlan escapePlanForGuard(std::optional<int> guardMs, const LinkTimings& timings, bool afterCommandMode)
{
    if (!guardMs)
        return {timings.longestGuardMs, timings.handshakeTickMs, timings.longestGuardMs, afterCommandMode};
    const int hold = *guardMs + kHoldMarginMs;
    return {*guardMs + timings.guardMarginMs, hold, hold + timings.handshakeTickMs, afterCommandMode};
}

EscapePlan AtExchange::planForFoundModem() const
{
    return escapePlanForGuard(guardTime(port_.comNumber()), t_);
}

void AtExchange::forgetModem(int comNumber)
{
    ports_[comNumber].guardMs.reset();
}

void AtExchange::deviceAppeared(int comNumber, int msAgo)
{
    ports_[comNumber] = PortMemory{now() - std::max(0, msAgo), 0, std::nullopt};
}

void AtExchange::othersMayHaveWritten(int comNumber)
{
    PortMemory& m = ports_[comNumber];
    m.quietSince = std::max(m.quietSince.value_or(0), now());
}

void AtExchange::guardTimeWritten(int ms)
{
    memory().guardMs = ms;
}

std::optional<int> AtExchange::guardTime(int comNumber) const
{
    return ports_.value(comNumber).guardMs;
}

} // namespace vandrel::link
