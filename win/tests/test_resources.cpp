// The resources compiled into this program: the fixed part of VERSIONINFO and the manifest.
#include "check.h"

#include <windows.h>

#include <string>
#include <vector>

namespace {

// An empty result stands for every failure, a missing version resource as well as a failed read,
// so the caller needs one check.
std::vector<unsigned char> ownVersionBlock()
{
    wchar_t path[MAX_PATH + 1] = {};
    // The spare zeroed element keeps the path terminated even if it is cut at MAX_PATH.
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    DWORD handle = 0;
    std::vector<unsigned char> block(GetFileVersionInfoSizeW(path, &handle));
    // A failed read would leave a block of the right size holding no version data, so it is
    // emptied.
    if (!block.empty() && !GetFileVersionInfoW(path, 0, DWORD(block.size()), block.data()))
        block.clear();
    return block;
}

std::string ownManifest()
{
    const HRSRC resource = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)); // RT_MANIFEST
    if (resource == nullptr)
        return {};
    const HGLOBAL loaded = LoadResource(nullptr, resource);
    const auto* bytes = static_cast<const char*>(LockResource(loaded));
    // Resource data has no terminating zero, so the length must come from SizeofResource.
    return bytes == nullptr ? std::string() : std::string(bytes, SizeofResource(nullptr, resource));
}

} // namespace

WIN_TEST(fixed_version_part)
{
    std::vector<unsigned char> block = ownVersionBlock();
    if (!CHECK(!block.empty()))
        return;
    void* value = nullptr;
    UINT length = 0;
    // The root query yields a pointer into block, which must therefore outlive fixed; the length
    // is looked at only once the query has succeeded.
    if (!CHECK(VerQueryValueW(block.data(), L"\\", &value, &length)) || !CHECK(length >= sizeof(VS_FIXEDFILEINFO)))
        return;
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    CHECK_EQ(fixed->dwSignature, DWORD(0xFEEF04BD));
    // MAKELONG takes the low word first: (0, 7) is 0x00070000, read as 7.0, and (4, 7) below is
    // 7.4, together 7.0.7.4.
    CHECK_EQ(fixed->dwFileVersionMS, DWORD(MAKELONG(0, 7)));
    CHECK_EQ(fixed->dwFileVersionLS, DWORD(MAKELONG(4, 7)));
    CHECK_EQ(fixed->dwProductVersionMS, DWORD(MAKELONG(0, 7074)));
    CHECK_EQ(fixed->dwProductVersionLS, DWORD(0));
    CHECK_EQ(fixed->dwFileOS, DWORD(VOS__WINDOWS32));
    CHECK_EQ(fixed->dwFileType, DWORD(VFT_APP));
}

WIN_TEST(manifest)
{
    const std::string manifest = ownManifest();
    CHECK(!manifest.empty());
    // The parts are matched character for character, so attribute order and spacing count; the
    // dpiAwareness part stops before its closing tag, so further values may follow PerMonitorV2.
    for (const char* part : {
             "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
             "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2",
             "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>",
             "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
         }) {
        if (manifest.find(part) == std::string::npos)
            wincheck::fail(__FILE__, __LINE__, std::string("the manifest lacks ") + part);
    }
}
