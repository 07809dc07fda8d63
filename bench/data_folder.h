// A data folder for the program under measurement: the port map folder and a network key file.
#pragma once

#include <QString>

namespace vandrel::bench {

// Creates `folder` (ending in '/') with its "ports" folder and a network key
// file that holds a key for every channel, so writes to any channel go out.
void prepareDataFolder(const QString& folder);

} // namespace vandrel::bench
