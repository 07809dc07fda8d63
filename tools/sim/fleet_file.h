#pragma once
// A fleet file: the modems that come one after another on one port, one a line.

#include "sim_options.h"

#include <string>
#include <string_view>
#include <vector>

namespace vandrel::tools::sim {

struct LoadedFleet {
    std::vector<ModemOptions> modems; // in the order they come, each over the command line's defaults
    std::string error;                // not empty when the file cannot be used
};

// Reads the fleet from `text`: one modem a line, its options as words of
// parseModemWords; "#" begins a comment, blank lines do not count. Errors
// name `name` and the line.
LoadedFleet parseFleet(std::string_view text, const std::string& name, const ModemOptions& defaults);

LoadedFleet loadFleet(const std::string& path, const ModemOptions& defaults);

} // namespace vandrel::tools::sim
