/*
 * Walks the COM numbers once and tests each mapped device for availability, except the open port,
 * which is compared with its device instead.
 */
#include "link/port_discovery.h"

#include "link/port_map.h"

namespace vandrel::link {

PortScan scanPorts(const QString& dataFolder, const LinkSystem& system, int openCom, const QString& openDevice)
{
    PortScan scan;
    const QStringList paths = devicePathsForComs(dataFolder);
    for (int n = 1; n <= kMaxComNumber; ++n) {
        const QString& path = paths.at(n - 1);
        if (n == openCom) {
            // The mapping is compared first: COM3 opened on /dev/ttyUSB2 but now leading elsewhere
            // is Remapped and not listed, even if the old device is still there.
            if (path != openDevice) {
                scan.openPort = PortScan::OpenPort::Remapped;
                scan.device = openDevice;
            } else if (!system.devicePresent(path)) {
                scan.openPort = PortScan::OpenPort::Gone;
                scan.device = path;
            } else {
                scan.openPort = PortScan::OpenPort::Present;
                scan.available.append(QString::number(n));
            }
        } else if (!path.isEmpty() && system.portAvailable(path)) {
            scan.available.append(QString::number(n));
        }
    }
    return scan;
}

} // namespace vandrel::link
