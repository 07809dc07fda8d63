#include "help/help_platform.h"

#include <windows.h>
#include <shellapi.h>

namespace vandrel::help {

namespace {

std::wstring widen(const std::string& utf8)
{
    if (utf8.empty())
        return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), length);
    return wide;
}

} // namespace

PlatformStartResult platformStartHelp(const std::string& utf8Path, std::uintptr_t ownerWindow)
{
    const std::wstring file = widen(utf8Path);
    const HINSTANCE instance = ShellExecuteW(reinterpret_cast<HWND>(ownerWindow), L"open", file.c_str(), nullptr,
                                             nullptr, SW_SHOWNORMAL);
    // Values above 32 mean success; the others are the shell's error codes.
    const auto code = reinterpret_cast<INT_PTR>(instance);
    if (code > 32)
        return {true, {}};
    return {false, "the shell reported error " + std::to_string(code)};
}

} // namespace vandrel::help
