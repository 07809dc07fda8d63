#pragma once
// The bytes a modem sends on the air as a record may show them: escaped, with no digit of a network key.

#include <string>
#include <string_view>

namespace vandrel::tools::sim {

// Control and non-ASCII bytes (and the backslash) become \xNN as in the
// command record. After "ATKY" (letter case and spaces aside) every
// character up to the next CR is hidden: a packet shows such a run as
// "<N hex digits hidden>" or "<N characters hidden>", spaces not counted.
// The text is taken packet by packet, and a key command may straddle two
// packets, so what has been seen of the current line carries over.
class AirText {
public:
    std::string take(std::string_view bytes);

private:
    std::string lastFour_; // the last four characters of the line that are not spaces, upper case
    bool hiding_ = false;  // inside the value of a key command
};

} // namespace vandrel::tools::sim
