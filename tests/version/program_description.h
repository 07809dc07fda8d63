// The program's own version description as the build wrote it, as a starting point for the tests' resources.
#pragma once

#include "test_images.h"
#include "verres/version_description.h"

namespace vandrel::version::test {

// Read from the description file of this build; fails the test when missing.
tools::VersionDescription ProgramDescription();

// The same description with the value of `key` replaced, or taken out when
// `value` is empty.
tools::VersionDescription WithString(tools::VersionDescription description, const std::string& key,
                                     const std::string& value);

// The resource bytes of a description.
Bytes ResourceOf(const tools::VersionDescription& description);

} // namespace vandrel::version::test
