#pragma once
// A modem engine with a serial port, line framing and handshake timer of its
// own, wired together: what a program needs to talk to one modem without a
// main window (the command line, the fleet's dialogue). The outcomes, trace
// lines and activity come out of the engine's handlers as usual.

#include "link/data_packet.h"
#include "link/modem_engine.h"
#include "link/one_shot_timer.h"
#include "link/platform_serial_port.h"

#include <QString>

#include <functional>

namespace vandrel::link {

class ModemSession {
public:
    // `devicePath` turns a port number into its device (for COMn, the port
    // map of `dataFolder`); `text` words the port's failures.
    ModemSession(const QString& dataFolder, std::function<QString(int)> devicePath,
                 std::function<QString(const char*)> text, LinkSystem system = {}, LinkTimings timings = {});
    ModemSession(const ModemSession&) = delete;
    ModemSession& operator=(const ModemSession&) = delete;

    ModemEngine& engine() { return engine_; }
    const ModemEngine& engine() const { return engine_; }

private:
    PlatformSerialPort port_;
    DataPacket framing_{port_};
    OneShotTimer timer_{1200};
    ModemEngine engine_;
};

} // namespace vandrel::link
