// Fuzzes the version resource readers of executable files: the PE finder,
// the ELF finder and the reader built on them, on any file content. A found
// block is a VS_VERSIONINFO block within the size cap; anything else is an
// error code with no bytes; a read of the reader's values never escapes
// with anything but its documented error.
//
// Input: the content of the executable file.

#include "fuzz_support.h"

#include "version/FileVerInf.h"
#include "version/elf_version_finder.h"
#include "version/image_file.h"
#include "version/pe_version_finder.h"
#include "version/portable_version_platform.h"
#include "version/version_block.h"
#include "version/version_resource.h"
#include "version/win_error.h"

using namespace vandrel;
using namespace vandrel::version;

namespace {

void checkFound(const VersionResource& found)
{
    if (found.error == kErrorSuccess)
        FUZZ_CHECK(!found.bytes.empty() && found.bytes.size() <= kMaxVersionResourceSize);
    else
        FUZZ_CHECK(found.bytes.empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzz::scratchFile(fuzz::bytesOf(data, size), QStringLiteral("image.exe")).toStdString();

    // Both finders on every content, whatever its first bytes say.
    ImageFile asPe(path);
    checkFound(FindPeVersionResource(asPe));
    ImageFile asElf(path);
    checkFound(FindElfVersionResource(asElf));

    const VersionResource found = ReadVersionResource(path);
    checkFound(found);
    if (found.error == kErrorSuccess)
        FUZZ_CHECK(IsVersionBlock(found.bytes));

    TFileVersionInfo reader(PortableVersionPlatformInstance());
    reader.setVerFileName(path);
    try {
        reader.StrVerFileVersion();
        reader.GetStrVerFile(int(size % 12));
        reader.StrVerFileLang();
        reader.StrVerFileCP();
    } catch (const EVersionInfoError&) {
    }
    FUZZ_CHECK(!reader.HoldsVersionBlock());
    return 0;
}
