#include "link/device_change_platform.h"

#include <windows.h>

#include <dbt.h>

namespace vandrel::link::platform {

bool isDeviceChangeMessage(std::string_view eventType, const void* message)
{
    // Qt hands the messages of its windows over as "windows_generic_MSG";
    // the system broadcasts the arrival and removal of ports, and every
    // change of the device tree, to all top-level windows.
    if (message == nullptr || (eventType != "windows_generic_MSG" && eventType != "windows_dispatcher_MSG"))
        return false;
    const auto* msg = static_cast<const MSG*>(message);
    if (msg->message != WM_DEVICECHANGE)
        return false;
    switch (msg->wParam) {
    case DBT_DEVICEARRIVAL:
    case DBT_DEVICEREMOVECOMPLETE:
    case DBT_DEVNODES_CHANGED: return true;
    default: return false;
    }
}

} // namespace vandrel::link::platform
