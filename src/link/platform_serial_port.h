#pragma once
// The serial port the program uses: our own over the system's serial line, POSIX or Win32.

#include "link/system_serial_port.h"

namespace vandrel::link {

using PlatformSerialPort = SystemSerialPort;

} // namespace vandrel::link
