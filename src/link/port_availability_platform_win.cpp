#include "link/port_availability_platform.h"

#include <windows.h>

#include <string>

namespace vandrel::link::platform {

namespace {
std::wstring widen(const std::string& utf8)
{
    if (utf8.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), n);
    return wide;
}
} // namespace

bool portAvailable(const std::string& devicePath)
{
    // Read and write, not shared, existing only, overlapped: the same open the
    // serial port itself makes, so a port held by another program fails here.
    const HANDLE h = CreateFileW(widen(devicePath).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

} // namespace vandrel::link::platform
