#pragma once
// Whether this program could open a serial device right now (no Qt here, so
// the Windows side builds on its own).

#include <string>

namespace vandrel::link::platform {

// devicePath is "\\.\COMn" on Windows and a device path elsewhere, in UTF-8.
// A device that is missing, not a terminal, refused to us, or held by another
// program (an exclusive open on Windows; elsewhere TIOCEXCL or a lock file)
// is not available. Elsewhere than on Windows the device is opened only once
// the system has said, without an open, that it is a terminal: a link in the
// port map to anything else (/dev/zero, a file, a FIFO) is never opened.
// The device is opened without side effects and closed at once.
bool portAvailable(const std::string& devicePath);

} // namespace vandrel::link::platform
