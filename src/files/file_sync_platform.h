// Forcing a file's written data onto the disk, without Qt, one implementation per platform.
#pragma once

#include <filesystem>

namespace vandrel::files::platform {

// Flushes the file's data and, where the system needs it for a replaced file
// to survive a crash, the entry in its folder. False when either fails or the
// file cannot be opened.
bool syncFileToDisk(const std::filesystem::path& file);

} // namespace vandrel::files::platform
