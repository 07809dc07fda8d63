// The data folder's full path below the system's data root, composed without Qt so that the Windows side can be checked
// on its own.
#pragma once

#include "files/folders_platform.h"

#include <optional>

namespace vandrel::files {

// `root` without its trailing delimiters, then "Hollin" and "Tarnfield", each
// followed by the native delimiter: "C:\ProgramData" gives
// "C:\ProgramData\Hollin\Tarnfield\". On Windows '/' counts as a delimiter
// too. A root of delimiters only gives "\Hollin\Tarnfield\" (or "/...").
platform::NativeString dataFolderBelow(platform::NativeString root);

// dataFolderBelow(platform::dataRoot()); nullopt when the system names no data
// root or an empty one. Nothing on disk is touched.
std::optional<platform::NativeString> dataFolderPath();

} // namespace vandrel::files
