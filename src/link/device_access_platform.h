#pragma once
// What the system says about a serial device now: there, open to us, its group.
// No Qt here, so the Windows side builds on its own.

#include <string>

namespace vandrel::link::platform {

struct DeviceAccess {
    // False where the system offers no such checks (a Windows COM port): the
    // fields below then say nothing.
    bool known = false;
    bool exists = false;
    // This user may open the device for reading and writing.
    bool readWrite = false;
    // The name of the group that owns the device, or its number when the
    // group has no name; empty when the device is not there.
    std::string group;
};

// devicePath in UTF-8; a symbolic link is followed to its device.
DeviceAccess deviceAccess(const std::string& devicePath);

} // namespace vandrel::link::platform
