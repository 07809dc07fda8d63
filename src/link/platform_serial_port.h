#pragma once
// The serial port the program uses on this platform: our own over Win32 on Windows, QSerialPort elsewhere.

#include <QtGlobal>

#ifdef Q_OS_WIN
#include "link/system_serial_port.h"
#else
#include "link/qt_serial_port.h"
#endif

namespace vandrel::link {

#ifdef Q_OS_WIN
using PlatformSerialPort = SystemSerialPort;
#else
using PlatformSerialPort = QtSerialPort;
#endif

} // namespace vandrel::link
