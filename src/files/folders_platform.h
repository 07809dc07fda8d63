// The operating-system calls that name the program's data folder, without Qt, one implementation per platform.
#pragma once

#include <filesystem>
#include <optional>

namespace vandrel::files::platform {

// std::wstring on Windows, std::string (bytes) elsewhere.
using NativeString = std::filesystem::path::string_type;

// The folder below which the program keeps its data, as the system names it
// (no trailing delimiter added); nullopt when the system cannot name one.
// Windows: the application-data folder common to all users
// (CSIDL_COMMON_APPDATA), which is not created when missing.
// Elsewhere: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share when $HOME is an absolute path.
std::optional<NativeString> dataRoot();

} // namespace vandrel::files::platform
