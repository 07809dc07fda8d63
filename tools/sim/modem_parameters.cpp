/*
 * Constant tables pair each parameter name with a member pointer and its limits, so one lookup
 * serves range checks and field access alike, and the pointers and spans handed out stay valid for
 * the whole run.
 */
#include "modem_parameters.h"

#include <array>

namespace vandrel::tools::sim {

namespace {

constexpr std::array<ParameterSpec, 7> kSpecs{{
    {"BD", &ModemParameters::bd, 0, kMaxBaudCode},
    {"CH", &ModemParameters::ch, 0x0C, 0x17},
    {"PL", &ModemParameters::pl, 0, 4},
    {"EE", &ModemParameters::ee, 0, 1},
    {"DL", &ModemParameters::dl, 0, 0xFFFF},
    {"GT", &ModemParameters::gt, 2, 0xCE4},
    {"CT", &ModemParameters::ct, 2, 0xFFFF},
}};

// Indexed by baud code, so code 3 gives 9600.
constexpr std::array<unsigned, kMaxBaudCode + 1> kRates{1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

} // namespace

std::span<const ParameterSpec> parameterSpecs()
{
    return kSpecs;
}

const ParameterSpec* findParameter(std::string_view name)
{
    for (const ParameterSpec& spec : kSpecs)
        if (spec.name == name)
            return &spec;
    return nullptr;
}

unsigned bitsPerSecond(unsigned baudCode)
{
    return baudCode < kRates.size() ? kRates[baudCode] : 0;
}

} // namespace vandrel::tools::sim
