#pragma once
// The modem's numeric parameters: their names, ranges, factory values and line rates.

#include <span>
#include <string_view>

namespace vandrel::tools::sim {

// The values a query reads and ATWR stores. The member initialisers are the
// module's factory values, which ATRE restores. The encryption key is not
// here: it can be set but never read back, so the simulator keeps none.
struct ModemParameters {
    unsigned bd = 3;     // serial baud code, see bitsPerSecond
    unsigned ch = 0x0C;  // radio channel
    unsigned pl = 4;     // transmit power level
    unsigned ee = 0;     // encryption on (1) or off (0)
    unsigned dl = 0;     // destination address, low word
    unsigned gt = 0x3E8; // guard time around "+++", in ms
    unsigned ct = 0x64;  // command-mode time-out, in units of 100 ms

    bool operator==(const ModemParameters&) const = default;
};

struct ParameterSpec {
    std::string_view name; // the two letters after "AT", upper case
    unsigned ModemParameters::*field;
    unsigned min;
    unsigned max;
};

// Every numeric parameter, in the order the state file lists them.
std::span<const ParameterSpec> parameterSpecs();

// The parameter with this upper-case name, or nullptr.
const ParameterSpec* findParameter(std::string_view name);

constexpr unsigned kMaxBaudCode = 7;

// The line rate of a baud code 0..7 (1200 to 115200); 0 for any other code.
unsigned bitsPerSecond(unsigned baudCode);

} // namespace vandrel::tools::sim
