#pragma once
// The simulated modem's non-volatile memory: the parameters ATWR stores, kept in a small INI file.

#include "modem_parameters.h"

#include <string>

namespace vandrel::tools::sim {

struct LoadedState {
    ModemParameters parameters; // the factory values where the file says nothing
    std::string error;          // not empty when the file exists but cannot be used
};

// Reads the stored values; a file that does not exist yet holds none. A file
// that cannot be read, or a line with an unknown key or a value out of range,
// gives an error naming the file and the line, so that a damaged memory is
// never mistaken for factory values.
LoadedState loadState(const std::string& path);

// Replaces the file by one holding `parameters` (creating its folders); the old
// file stays whole until the new one is complete. Returns an error text, empty
// on success.
std::string storeState(const std::string& path, const ModemParameters& parameters);

} // namespace vandrel::tools::sim
