#include "link/rate_search.h"

#include <array>

namespace vandrel::link {

namespace {

constexpr std::array kOrder = {BaudCode::Baud19200, BaudCode::Baud9600, BaudCode::Baud115200, BaudCode::Baud57600,
                               BaudCode::Baud38400, BaudCode::Baud4800, BaudCode::Baud2400,   BaudCode::Baud1200};

// "+++" and "OK" with its CR on the wire: at the slow rates they take a
// noticeable part of an attempt.
int escapeWireMs(BaudCode rate)
{
    return (6 * 10 * 1000 + baudRateOf(rate) - 1) / baudRateOf(rate);
}

} // namespace

RateSearch::RateSearch(BaudCode first, std::optional<int> knownGuardMs, const LinkTimings& timings, bool freshDevice)
    : untried_(kOrder.begin(), kOrder.end()), knownGuardMs_(knownGuardMs), freshDevice_(freshDevice), t_(timings)
{
    const BaudCode start = first == BaudCode::Baud9600 ? BaudCode::Baud9600 : BaudCode::Baud19200;
    untried_.removeOne(start);
    untried_.prepend(start);
}

std::optional<RateAttempt> RateSearch::next()
{
    if (untried_.isEmpty())
        return std::nullopt;
    RateAttempt attempt;
    attempt.rate = untried_.takeFirst();
    attempt.number = ++number_;
    // Only the first attempt waits for a command mode we may have left the
    // modem in; later ones follow our own bytes at other rates.
    const bool afterCommandMode = attempt.number == 1;
    const int wire = escapeWireMs(attempt.rate);
    if (isKelvaraRate(attempt.rate)) {
        attempt.plan = escapePlanForGuard(knownGuardMs_, t_, afterCommandMode);
        if (freshDevice_ && !knownGuardMs_ && attempt.number == 1)
            attempt.plan.silenceMs = t_.handshakeTickMs;
    } else {
        const int tick = t_.handshakeTickMs + wire;
        attempt.plan = {t_.handshakeTickMs, tick, tick, afterCommandMode};
    }
    return attempt;
}

} // namespace vandrel::link
