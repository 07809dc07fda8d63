#include "link/port_availability_platform.h"

#include "link/win_text.h"

#include <windows.h>

#include <string>

namespace vandrel::link::platform {

bool portAvailable(const std::string& devicePath)
{
    // Read and write, not shared, existing only, overlapped: the same open the
    // serial port itself makes, so a port held by another program fails here.
    const HANDLE h = CreateFileW(widen(devicePath).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

} // namespace vandrel::link::platform
