#include "link/serial_lock_platform.h"

namespace vandrel::link::platform {

// A COM port has no lock file: the exclusive open of the port itself (and of
// the availability test) is how programs keep each other out.

bool serialLockHeld(const std::string&)
{
    return false;
}

bool takeSerialLock(const std::string&, std::unique_ptr<SerialLock>& lock)
{
    lock.reset();
    return true;
}

std::string serialLockPath(const std::string&)
{
    return {};
}

} // namespace vandrel::link::platform
