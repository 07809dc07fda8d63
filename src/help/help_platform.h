#pragma once
// Starting a help program in a process of its own, the platform's way. Plain
// C++ types only, so that the Windows side stays free of Qt.

#include <cstdint>
#include <string>

namespace vandrel::help {

struct PlatformStartResult {
    bool started = false;
    std::string error; // why not, when not started
};

// Starts the program at utf8Path (which exists) without arguments and without
// waiting for it. On Windows through the shell's "open" verb with ownerWindow
// as the owner; elsewhere directly when it is an executable file, otherwise
// with the desktop's handler for the file (xdg-open). ownerWindow is a native
// window handle or 0.
PlatformStartResult platformStartHelp(const std::string& utf8Path, std::uintptr_t ownerWindow);

} // namespace vandrel::help
