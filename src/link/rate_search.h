#pragma once
// The order in which the modem's rates are tried, and how each "+++" is made.
//
// The search begins at 9600 baud when a modem was last found or set there,
// else at 19200; the other Kelvara rate follows, then the modem's other six
// rates (the fast ones first), which only another program leaves a modem at.
// At the two Kelvara rates a modem may have any guard time: unless the
// modem's guard time is known, those attempts keep the longest guard time of
// silence before and after "+++", so that no modem there hears a "+++" of
// ours as data to send. At the other rates the factory's guard time is
// assumed.

#include "link/at_exchange.h"
#include "link/link_system.h"
#include "link/modem_parameters.h"

#include <QList>

#include <optional>

namespace vandrel::link {

struct RateAttempt {
    BaudCode rate = BaudCode::Baud19200;
    EscapePlan plan;
    int number = 1; // 1 for the first rate tried
};

class RateSearch {
public:
    // `first`: the rate to begin with; `knownGuardMs`: the guard time of the
    // modem looked for, where it is known (the same modem after a write).
    // `freshDevice`: a modem of a fleet that has just been plugged in, with
    // the factory's or a Kelvara guard time: its first "+++" follows the
    // factory's guard time after power-up, not the longest one.
    RateSearch(BaudCode first, std::optional<int> knownGuardMs, const LinkTimings& timings, bool freshDevice = false);

    // The next attempt; none when every rate has been tried.
    std::optional<RateAttempt> next();

private:
    QList<BaudCode> untried_;
    std::optional<int> knownGuardMs_;
    bool freshDevice_ = false;
    LinkTimings t_;
    int number_ = 0;
};

} // namespace vandrel::link
