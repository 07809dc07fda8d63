#pragma once
// The per-user folder where the program and the simulator share port links and settings.

#include <string>

namespace vandrel::tools::sim {

// $XDG_DATA_HOME (when set and absolute, else $HOME/.local/share) followed by
// "/Hollin/Tarnfield/"; empty when neither variable gives an absolute path.
std::string dataFolder();

} // namespace vandrel::tools::sim
