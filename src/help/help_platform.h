#pragma once
// Starting a help program in a process of its own, the platform's way. Plain
// C++ types only, so that the Windows side stays free of Qt.

#include <cstdint>
#include <string>

namespace vandrel::help {

struct PlatformStartResult {
    enum class Outcome {
        Started,
        Missing,       // the system found no such file
        NotExecutable, // not a program the system can run (no execute permission, another format)
        Denied,        // the system refused to run it
        Failed,        // any other error; error says which
    };
    Outcome outcome = Outcome::Failed;
    std::string error; // Failed: the system's words, in UTF-8
};

// Starts the program at utf8Path (which exists) without arguments and without
// waiting for it. On Windows through the shell's "open" verb with ownerWindow
// as the owner; elsewhere by running the file itself in a session of its own.
// ownerWindow is a native window handle or 0.
PlatformStartResult platformStartHelp(const std::string& utf8Path, std::uintptr_t ownerWindow);

} // namespace vandrel::help
