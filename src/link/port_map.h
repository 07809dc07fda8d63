#pragma once
// Which device a port number COMn stands for on this machine.

#include <QString>
#include <QStringList>

namespace vandrel::link {

// The highest port number the program ever lists.
constexpr int kMaxComNumber = 50;

// On Windows the name "\\.\COMn". Elsewhere a symbolic link `comN` in the
// folder dataFolder + "ports/" names the device of COMn; without such a link
// COM1-16 are /dev/ttyUSB0-15, COM17-32 /dev/ttyACM0-15 and COM33-48
// /dev/ttyS0-15. Empty when COMn stands for no device.
QString devicePathForCom(int n, const QString& dataFolder);

// devicePathForCom of COM1 to COMkMaxComNumber, at index n - 1. The port map
// folder is read once for all of them, where asking port by port looks for
// every link on its own.
QStringList devicePathsForComs(const QString& dataFolder);

} // namespace vandrel::link
