#pragma once
// Which device a port number COMn names when nothing else is said (no Qt
// here, so the Windows side builds on its own).

#include <string>

namespace vandrel::link::platform {

// The device of COMn: "\\.\COMn" on Windows; elsewhere, where the port map
// has no link for it, COM1-16 are /dev/ttyUSB0-15, COM17-32 /dev/ttyACM0-15
// and COM33-48 /dev/ttyS0-15, and a higher number names none (empty).
std::string standardComDevice(int n);

// Whether the port map (links "comN" in a folder) may name the device of
// COMn, and devices come and go as files. Not on Windows, whose COM names
// are the system's own and whose devices are told of by message.
bool portMapInUse();

} // namespace vandrel::link::platform
