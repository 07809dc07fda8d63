#include "files/folders_platform.h"

#include <cstdlib>

namespace vandrel::files::platform {
namespace {

// A relative path in these variables is invalid (the XDG base directory rules
// say to ignore it) and would put the data wherever the program was started.
std::optional<std::string> absolutePathFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/')
        return std::nullopt;
    return std::string(value);
}

} // namespace

std::optional<NativeString> dataRoot()
{
    if (auto dataHome = absolutePathFromEnvironment("XDG_DATA_HOME"))
        return dataHome;
    if (auto home = absolutePathFromEnvironment("HOME"))
        return *home + "/.local/share";
    return std::nullopt;
}

} // namespace vandrel::files::platform
