#pragma once
// The lock file through which serial programs claim a port on Linux, tested
// the way the serial port's own open tests it.

#include <QString>

namespace vandrel::link {

// Where the open of `devicePath` looks for its lock file: "LCK.." and the
// device's name below /dev (a '/' in it as '_') in the first lock folder that
// holds such a file or may get one. Empty when there is no such folder, and
// always on Windows, which has no lock files.
QString serialLockFilePath(const QString& devicePath);

// False when another living program holds the lock, or no lock can be taken;
// the open would fail then. A lock left by a program that has ended is no
// hold (the open removes it too).
bool serialLockFree(const QString& devicePath);

} // namespace vandrel::link
