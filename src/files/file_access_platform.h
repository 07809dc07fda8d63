// Reading and replacing the program's own small files with the system's calls, without Qt, one implementation per
// platform.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace vandrel::files::platform {

enum class FileOutcome {
    Ok,
    Missing,    // the file (or a folder on its path) is not there
    Denied,     // the system refused access
    NotRegular, // a folder, device, FIFO, socket, or a link that leads to one or nowhere
    TooLarge,   // more bytes than the caller's limit
    Failed      // any other error; see the system's text
};

struct FileAccess {
    FileOutcome outcome = FileOutcome::Failed;
    std::string systemText; // the system's words for the error, empty when Ok
};

// Reads the file at `file` when it is, or a symbolic link leads to, a regular
// file of at most `limit` bytes. The type and size are checked before the file
// is opened, and again on the open file, which is opened without waiting, so a
// FIFO or device never blocks and is never opened by name. `buffer(n)` makes
// room for n bytes and returns where they go (growing calls keep what is
// there); it is never asked for more than `limit` bytes.
FileAccess readRegularFile(const std::filesystem::path& file, std::size_t limit,
                           const std::function<char*(std::size_t)>& buffer);

// Replaces the content of the regular file at `file` (or of the regular file
// a symbolic link leads to, the link staying) with `size` bytes: they go to a
// new file in the same folder, whose every write, sync and close is checked,
// which then takes the old one's place by a rename, and the folder is synced.
// On any failure the new file is removed and the old one is as it was. A path
// that is, or leads to, anything but a regular file is refused (NotRegular)
// before anything is written; a missing file is created.
FileAccess replaceRegularFile(const std::filesystem::path& file, const char* data, std::size_t size);

} // namespace vandrel::files::platform
