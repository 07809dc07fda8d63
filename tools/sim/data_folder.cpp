/*
 * Builds the path from the environment alone, with no check that the folder exists and no attempt
 * to create it.
 */
#include "data_folder.h"

#include <cstdlib>

namespace vandrel::tools::sim {

namespace {

std::string absoluteEnvironmentPath(const char* name)
{
    const char* value = std::getenv(name);
    // A relative value counts as unset, like a missing or empty one.
    return value && value[0] == '/' ? std::string(value) : std::string();
}

} // namespace

std::string dataFolder()
{
    std::string base = absoluteEnvironmentPath("XDG_DATA_HOME");
    if (base.empty()) {
        const std::string home = absoluteEnvironmentPath("HOME");
        if (home.empty())
            return {};
        base = home + "/.local/share";
    }
    return base + "/Hollin/Tarnfield/";
}

} // namespace vandrel::tools::sim
