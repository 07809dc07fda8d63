// The port availability test on Windows: the exclusive open of "\\.\COMn".
#include "check.h"

#include "link/port_availability_platform.h"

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
