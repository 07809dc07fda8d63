// The error texts the version reader gives for the failures the tests provoke.
#pragma once

#include <string>

namespace vandrel::version::test {

inline const std::string kNoFile = "Error #2 - The system cannot find the file specified.\r\n";
inline const std::string kBadFormat = "Error #193 - %1 is not a valid Win32 application.\r\n";
inline const std::string kNoResource = "Error #1812 - The specified image file did not contain a resource section.\r\n";
inline const std::string kNotFound = "Error #1813 - The specified resource type cannot be found in the image file.\r\n";

} // namespace vandrel::version::test
