/*
 * Answers the dialogue's questions about ports and time from the running machine, and fills the
 * gaps in a set that a caller supplies in part, so a test can replace a single answer.
 */
#include "link/link_system.h"

#include "link/device_access_platform.h"
#include "link/port_availability_platform.h"

#include <QElapsedTimer>

namespace vandrel::link {

LinkSystem LinkSystem::platform()
{
    LinkSystem system;
    // The platform's test includes the lock files of other programs.
    system.portAvailable = [](const QString& path) { return platform::portAvailable(path.toStdString()); };
    system.devicePresent = [](const QString& path) {
        const platform::DeviceAccess access = platform::deviceAccess(path.toStdString());
        return !access.known || access.exists;
    };
    system.clockMs = [] {
        // Started by the first call and shared by every LinkSystem made here, so readings taken
        // through different copies can be compared.
        static QElapsedTimer clock = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return clock.elapsed();
    };
    return system;
}

LinkSystem LinkSystem::completed(LinkSystem system)
{
    // A complete set is returned as it is, without building the platform's.
    if (system.portAvailable && system.devicePresent && system.clockMs)
        return system;
    const LinkSystem platform = LinkSystem::platform();
    if (!system.portAvailable)
        system.portAvailable = platform.portAvailable;
    if (!system.devicePresent)
        system.devicePresent = platform.devicePresent;
    if (!system.clockMs)
        system.clockMs = platform.clockMs;
    return system;
}

} // namespace vandrel::link
