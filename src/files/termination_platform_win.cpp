#include "files/termination_platform.h"

#include <windows.h>

#include <atomic>

namespace vandrel::files::platform {

// A Windows program with a window is asked to end through its window (which
// closes as usual), never through a signal.
int watchTerminationRequests()
{
    return -1;
}

bool takeTerminationRequests(int)
{
    return false;
}

namespace {

std::atomic<void (*)()> consoleRequest{nullptr};

BOOL WINAPI onConsoleEvent(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        if (auto request = consoleRequest.load())
            request();
        // Handled: the program ends itself once the port is released (a
        // console's close ends it anyway a few seconds later).
        return TRUE;
    default: return FALSE;
    }
}

} // namespace

bool watchConsoleRequests(void (*request)())
{
    consoleRequest = request;
    return ::GetConsoleWindow() != nullptr && ::SetConsoleCtrlHandler(onConsoleEvent, TRUE) != 0;
}

} // namespace vandrel::files::platform
