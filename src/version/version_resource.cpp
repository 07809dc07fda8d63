/*
 * Chooses the PE or the ELF finder by the first four bytes of the opened file and hands the file
 * to it. What the finder returns is passed on, but a success only after IsVersionBlock has
 * accepted the bytes.
 */
#include "version/version_resource.h"

#include "version/elf_version_finder.h"
#include "version/image_file.h"
#include "version/pe_version_finder.h"
#include "version/version_block.h"
#include "version/win_error.h"

namespace vandrel::version {

VersionResource ReadVersionResource(const std::string& fileName)
{
    ImageFile file(fileName);
    if (file.openError() != 0)
        return VersionResource{file.openError(), {}};
    const auto magic = file.read(0, 4, 4);
    if (!magic)
        return VersionResource{kErrorBadExeFormat, {}};
    const auto byteAt = [&](std::size_t i) { return std::to_integer<char>((*magic)[i]); };

    VersionResource found;
    if (byteAt(0) == 'M' && byteAt(1) == 'Z')
        found = FindPeVersionResource(file);
    else if (byteAt(0) == '\x7F' && byteAt(1) == 'E' && byteAt(2) == 'L' && byteAt(3) == 'F')
        found = FindElfVersionResource(file);
    else
        return VersionResource{kErrorBadExeFormat, {}};

    // The error is tested first, so a finder's own code is not overwritten with
    // kErrorBadExeFormat.
    if (found.error == kErrorSuccess && !IsVersionBlock(found.bytes))
        return VersionResource{kErrorBadExeFormat, {}};
    return found;
}

} // namespace vandrel::version
