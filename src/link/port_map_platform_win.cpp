/*
 * Builds the Win32 device name from the number and turns the port map off.
 */
#include "link/port_map_platform.h"

namespace vandrel::link::platform {

std::string standardComDevice(int n)
{
    return "\\\\.\\COM" + std::to_string(n);
}

bool portMapInUse()
{
    return false;
}

} // namespace vandrel::link::platform
