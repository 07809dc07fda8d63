#pragma once
// Hands the modem's output to the program one CR-terminated line at a time,
// in order, never two at once.

#include "link/line_framer.h"
#include "link/serial_port.h"

#include <QByteArray>
#include <functional>

namespace vandrel::link {

class DataPacket {
public:
    // Takes the port's incoming bytes and its input flushes.
    explicit DataPacket(SerialPort& port);

    // Each complete line, its closing CR included; `cut`: the start of a line
    // too long to keep (see LineFramer).
    std::function<void(const QByteArray& line, bool cut)> OnStringPacket;
    // A clock for the stale-line rule, in milliseconds; a monotonic one by default.
    std::function<qint64()> clockMs;

    void receive(const QByteArray& bytes);

private:
    LineFramer framer_;
    QByteArray backlog_;
    bool delivering_ = false;
};

} // namespace vandrel::link
