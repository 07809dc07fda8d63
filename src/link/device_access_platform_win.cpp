#include "link/device_access_platform.h"

namespace vandrel::link::platform {

// A Windows COM port has no owning group and no rights a user could be given:
// a port refused to us is held by another program, which is what the caller
// concludes when nothing is known.
DeviceAccess deviceAccess(const std::string&)
{
    return {};
}

} // namespace vandrel::link::platform
