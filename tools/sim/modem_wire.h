#pragma once
// The serial line between a modem and a host without a real port, such as a unit test's fake port and clock.

#include "modem.h"

#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace vandrel::tools::sim {

// Carries bytes both ways between a Modem and its host, each at its moment:
// what the modem sends reaches the host in order and none of it before its
// time (a late answer), at once otherwise; a change of the modem's line rate
// takes effect once everything before it has gone. Bytes are readable only
// when both ends run at the same rate: sent at another rate they carry no
// command to the modem, and reach the host as other bytes (garbled), never
// as an answer. The host's rate is whatever its port is set to when it
// sends or reads.
class ModemWire {
public:
    using TimePoint = Modem::TimePoint;

    explicit ModemWire(Modem& modem);

    // The host sends `bytes` at `now`, its port set to `hostBitsPerSecond`.
    void send(std::string_view bytes, unsigned hostBitsPerSecond, TimePoint now);
    // Runs the modem up to `now` and returns what has reached the host since
    // the last call, as its port at `hostBitsPerSecond` reads it.
    std::string receive(unsigned hostBitsPerSecond, TimePoint now);
    // A line from another station at `now`: the modem hands it on in
    // transparent mode, behind whatever waits to go out; in command mode it
    // is lost.
    void radioLine(std::string_view line, TimePoint now);
    // When the modem or a late answer next has something to do; empty when
    // only the host can wake it.
    std::optional<TimePoint> nextDeadline() const;

    // The line rate of the modem's serial side now, in bits per second.
    unsigned modemBitsPerSecond() const { return bitsPerSecond(baudCode_); }

    // What a byte sent at one rate looks like to a receiver set to another:
    // never the byte itself and never a CR, so no answer can be read at the
    // wrong speed.
    static char garbled(char c);

private:
    // Moves what is due by `now` from the modem to the host's side.
    void pump(unsigned hostBitsPerSecond, TimePoint now);

    Modem& modem_;
    std::deque<Modem::Output> queue_; // still on its way
    unsigned baudCode_;               // the modem's line rate for what goes now
    std::string arrived_;             // at the host, not read yet
};

} // namespace vandrel::tools::sim
