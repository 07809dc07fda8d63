// Finding the version resource that our Linux builds place in an ELF section of its own.
#pragma once

#include "version/image_file.h"
#include "version/version_resource.h"

namespace vandrel::version {

// Looks the section up by name in the section headers of a little-endian
// 32- or 64-bit ELF file; every offset and count is checked against the file.
VersionResource FindElfVersionResource(ImageFile& file);

} // namespace vandrel::version
