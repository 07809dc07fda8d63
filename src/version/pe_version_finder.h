// Finding the version resource of a Windows PE executable: .rsrc, RT_VERSION, first name, first language.
#pragma once

#include "version/image_file.h"
#include "version/version_resource.h"

namespace vandrel::version {

// Walks the resource directory of a PE32 or PE32+ file. Every offset is
// checked against the file and the resource section; the walk has a fixed
// depth of three, so a directory that points back at itself cannot loop.
VersionResource FindPeVersionResource(ImageFile& file);

} // namespace vandrel::version
