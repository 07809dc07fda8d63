/*
 * Derives the standard device from the number in blocks of 16: COM17 gives family 1, remainder 0,
 * so /dev/ttyACM0.
 */
#include "link/port_map_platform.h"

namespace vandrel::link::platform {

std::string standardComDevice(int n)
{
    static constexpr const char* kFamilies[] = {"/dev/ttyUSB", "/dev/ttyACM", "/dev/ttyS"};
    const int family = (n - 1) / 16;
    if (n < 1 || family >= 3)
        return {};
    return kFamilies[family] + std::to_string((n - 1) % 16);
}

bool portMapInUse()
{
    return true;
}

} // namespace vandrel::link::platform
