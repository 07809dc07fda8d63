// The version reader's system calls on Windows, through the Win32 version API.
#include "version/version_platform.h"

#include "version/utf16.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winver.h>

#include <vector>

namespace vandrel::version {

namespace {

std::wstring Wide(const std::string& text)
{
    const std::u16string wide = Utf8ToUtf16(text);
    return std::wstring(wide.begin(), wide.end());
}

std::string Narrow(const wchar_t* text, std::size_t length)
{
    return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
}

// The length of a text in a fixed buffer, which need not be terminated.
std::size_t BoundedLength(const wchar_t* text, std::size_t capacity)
{
    std::size_t length = 0;
    while (length < capacity && text[length] != L'\0')
        ++length;
    return length;
}

using GetCPInfoExWFunction = BOOL(WINAPI*)(UINT, DWORD, LPCPINFOEXW);

class Win32VersionPlatform final : public VersionPlatform {
public:
    std::uint32_t FileVersionInfoSize(const std::string& fileName, std::uint32_t& handle) const override
    {
        const std::wstring name = Wide(fileName);
        DWORD systemHandle = 0;
        const DWORD size = GetFileVersionInfoSizeW(name.c_str(), &systemHandle);
        handle = systemHandle;
        return size;
    }

    bool FileVersionInfo(const std::string& fileName, std::uint32_t handle, std::uint32_t size,
                         void* block) const override
    {
        const std::wstring name = Wide(fileName);
        return GetFileVersionInfoW(name.c_str(), handle, size, block) != FALSE;
    }

    bool QueryValue(const void* block, std::uint32_t, const std::string& subBlock, const void*& value,
                    std::uint32_t& length) const override
    {
        const std::wstring path = Wide(subBlock);
        LPVOID found = nullptr;
        UINT foundLength = 0;
        const BOOL ok = VerQueryValueW(block, path.c_str(), &found, &foundLength);
        value = found;
        length = foundLength;
        return ok != FALSE;
    }

    std::uint32_t LanguageName(std::uint32_t language, std::string& name) const override
    {
        constexpr DWORD kBufferChars = 64;
        wchar_t buffer[kBufferChars] = {};
        const DWORD length = VerLanguageNameW(language, buffer, kBufferChars);
        if (length != 0)
            name = Narrow(buffer, BoundedLength(buffer, kBufferChars));
        return length;
    }

    std::optional<std::string> CodePageName(std::uint32_t codePage) const override
    {
        // Looked up by name at every call: older systems lack the function.
        const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        if (kernel == nullptr)
            return std::nullopt;
        const auto function = reinterpret_cast<GetCPInfoExWFunction>(
            reinterpret_cast<void (*)()>(GetProcAddress(kernel, "GetCPInfoExW")));
        if (function == nullptr)
            return std::nullopt;
        std::vector<unsigned char> buffer(sizeof(CPINFOEXW), 0);
        auto* info = reinterpret_cast<CPINFOEXW*>(buffer.data());
        if (!function(codePage, 0, info))
            return std::nullopt;
        return Narrow(info->CodePageName, BoundedLength(info->CodePageName, MAX_PATH));
    }

    bool CodePageKnown(std::uint32_t codePage) const override
    {
        CPINFO info{};
        return GetCPInfo(codePage, &info) != FALSE;
    }

    std::string ProgramString(std::uint32_t id) const override
    {
        // With a length of 0 LoadStringW hands out a pointer to the text in the
        // resource itself, which is not terminated.
        const wchar_t* text = nullptr;
        const int length = LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&text), 0);
        if (length <= 0 || text == nullptr)
            return {};
        return Narrow(text, std::size_t(length));
    }

    std::uint32_t LastError() const override { return ::GetLastError(); }

    void SetLastError(std::uint32_t code) const override { ::SetLastError(code); }

    std::string SystemErrorText(std::uint32_t code) const override
    {
        // Without FORMAT_MESSAGE_IGNORE_INSERTS a text with an insert such as
        // "%1 is not a valid Win32 application." would make FormatMessage read
        // arguments that were never passed.
        LPWSTR buffer = nullptr;
        const DWORD length = FormatMessageW(
            FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
            MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
        std::string text;
        if (length != 0 && buffer != nullptr)
            text = Narrow(buffer, length);
        if (buffer != nullptr)
            LocalFree(buffer);
        return text;
    }
};

} // namespace

const VersionPlatform& SystemVersionPlatform()
{
    static const Win32VersionPlatform instance;
    return instance;
}

std::string RunningExecutablePath()
{
    // Long paths need a bigger buffer than MAX_PATH; a full buffer means the
    // name was cut.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length == 0)
            return {};
        if (length < buffer.size())
            return Narrow(buffer.data(), length);
        if (buffer.size() >= 32768)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace vandrel::version
