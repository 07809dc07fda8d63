#pragma once
// Which ports can be offered: COM1 to COM50 in order, each through the port
// map, each only while it can be opened now (another program's port is not).

#include "link/link_system.h"

#include <QString>
#include <QStringList>

namespace vandrel::link {

struct PortScan {
    // The decimal numbers of the ports that can be opened, ascending ("3",
    // "7"); the open port among them while its device is still where its
    // number leads.
    QStringList available;
    enum class OpenPort {
        None,     // no port is open
        Present,  // still there
        Gone,     // its device is gone: `device`
        Remapped, // its number now leads elsewhere; it was opened on `device`
    };
    OpenPort openPort = OpenPort::None;
    QString device;
};

// `openCom`/`openDevice`: the port we hold (0 for none), which the
// availability test cannot judge, as we hold it: it is judged by its device.
PortScan scanPorts(const QString& dataFolder, const LinkSystem& system, int openCom = 0,
                   const QString& openDevice = {});

} // namespace vandrel::link
