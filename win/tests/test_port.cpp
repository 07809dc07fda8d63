// The port availability test on Windows (the exclusive open of "\\.\COMn"), the ports' names, and the
// device-change messages.
#include "check.h"

#include "link/device_change_platform.h"
#include "link/port_availability_platform.h"
#include "link/port_map_platform.h"

#include <windows.h>

#include <dbt.h>

WIN_TEST(port_availability)
{
    using vandrel::link::platform::portAvailable;
    // No machine, and no Wine prefix, has these.
    CHECK(!portAvailable("\\\\.\\COM200"));
    CHECK(!portAvailable("\\\\.\\COM0"));
    CHECK(!portAvailable(""));
    // A device that exists and may be opened this way: the test can say yes.
    CHECK(portAvailable("\\\\.\\NUL"));
}

// COMn is the system's own name, with no port map.
WIN_TEST(port_names)
{
    using namespace vandrel::link::platform;
    CHECK_EQ(standardComDevice(7), std::string("\\\\.\\COM7"));
    CHECK_EQ(standardComDevice(50), std::string("\\\\.\\COM50"));
    CHECK(!portMapInUse());
}

WIN_TEST(device_change_messages)
{
    using vandrel::link::platform::isDeviceChangeMessage;
    MSG msg{};
    msg.message = WM_DEVICECHANGE;
    // A port plugged in or pulled out, and any change of the device tree.
    for (const WPARAM event :
         {WPARAM(DBT_DEVICEARRIVAL), WPARAM(DBT_DEVICEREMOVECOMPLETE), WPARAM(DBT_DEVNODES_CHANGED)}) {
        msg.wParam = event;
        CHECK(isDeviceChangeMessage("windows_generic_MSG", &msg));
    }
    // A removal only asked for has changed nothing yet.
    msg.wParam = DBT_DEVICEQUERYREMOVE;
    CHECK(!isDeviceChangeMessage("windows_generic_MSG", &msg));
    msg.wParam = DBT_DEVICEARRIVAL;
    CHECK(!isDeviceChangeMessage("xcb_generic_event_t", &msg));
    CHECK(!isDeviceChangeMessage("windows_generic_MSG", nullptr));
    msg.message = WM_PAINT;
    CHECK(!isDeviceChangeMessage("windows_generic_MSG", &msg));
}
