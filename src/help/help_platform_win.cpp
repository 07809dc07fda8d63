#include "help/help_platform.h"

#include <windows.h>
#include <shellapi.h>

namespace vandrel::help {

namespace {

using Outcome = PlatformStartResult::Outcome;

std::wstring widen(const std::string& utf8)
{
    if (utf8.empty())
        return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), length);
    return wide;
}

std::string narrow(const wchar_t* wide, int length)
{
    if (length <= 0)
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
    std::string utf8(std::size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, length, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

// The system's words for an error, in the language of the system, without
// the line end and full stop that FormatMessageW adds; the number when the
// system has none.
std::string systemText(DWORD error)
{
    if (error == 0) // "The operation completed successfully" would say nothing
        return "ShellExecute 0";
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    DWORD end = length;
    while (end > 0 &&
           (buffer[end - 1] == L'\r' || buffer[end - 1] == L'\n' || buffer[end - 1] == L'.' || buffer[end - 1] == L' '))
        --end;
    std::string text = narrow(buffer, int(end));
    if (buffer)
        LocalFree(buffer);
    return text.empty() ? "ShellExecute " + std::to_string(error) : text;
}

} // namespace

PlatformStartResult platformStartHelp(const std::string& utf8Path, std::uintptr_t ownerWindow)
{
    const std::wstring file = widen(utf8Path);
    const HINSTANCE instance = ShellExecuteW(reinterpret_cast<HWND>(ownerWindow), L"open", file.c_str(), nullptr,
                                             nullptr, SW_SHOWNORMAL);
    const DWORD lastError = GetLastError();
    // Values above 32 mean success; the others are the shell's error codes,
    // most of them the system's own.
    const auto code = reinterpret_cast<INT_PTR>(instance);
    if (code > 32)
        return {Outcome::Started, {}};
    switch (code) {
    case SE_ERR_FNF:
    case SE_ERR_PNF: return {Outcome::Missing, {}};
    case SE_ERR_ACCESSDENIED: return {Outcome::Denied, {}};
    case ERROR_BAD_FORMAT:
    case SE_ERR_NOASSOC:
    case SE_ERR_ASSOCINCOMPLETE: return {Outcome::NotExecutable, {}};
    default: return {Outcome::Failed, systemText(lastError != 0 ? lastError : DWORD(code))};
    }
}

} // namespace vandrel::help
