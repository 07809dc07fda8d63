#pragma once
// The UUCP lock files through which serial programs claim a port on Linux
// (no Qt here, so the Windows side builds on its own). Windows has none: a
// COM port is claimed by its exclusive open alone.

#include <memory>
#include <string>

namespace vandrel::link::platform {

// A lock of this process on a device; its file goes with it.
class SerialLock {
public:
    virtual ~SerialLock() = default;
};

// Whether another program holds devicePath (UTF-8) through a lock file
// "LCK.." + the device's name in any of the lock folders: a file that names
// a running process (whatever its age and form: ASCII "%10d\n" alone or
// followed by the program's and user's names, Qt's "pid\nprogram\nhost",
// the binary 4-byte number), or one that cannot be read as naming a process
// at all. A lock whose process has ended holds nothing. Only looks: no file
// is removed or written. Always false on Windows.
bool serialLockHeld(const std::string& devicePath);

// Takes the lock of devicePath for this process, as serial programs do
// before they open a port: false when another program holds it (the port is
// in use). A lock of a process that has ended is taken over where ours goes.
// `lock` gets the lock to keep while the port is open; it stays empty where
// no lock can be made (no lock folder open to us, where the exclusive open
// still guards the port) and on Windows.
bool takeSerialLock(const std::string& devicePath, std::unique_ptr<SerialLock>& lock);

// The file that a lock of ours on devicePath goes into; empty where none
// can be made, and on Windows.
std::string serialLockPath(const std::string& devicePath);

} // namespace vandrel::link::platform
