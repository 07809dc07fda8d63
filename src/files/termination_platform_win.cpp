#include "files/termination_platform.h"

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

} // namespace vandrel::files::platform
