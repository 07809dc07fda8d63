/*
 * Wires one modem's port, framing and timer to an engine: lines, ticks and port errors all end in
 * engine calls.
 */
#include "link/modem_session.h"

namespace vandrel::link {

ModemSession::ModemSession(const QString& dataFolder, std::function<QString(int)> devicePath,
                           std::function<QString(const char*)> text, LinkSystem system, LinkTimings timings)
    : port_(std::move(devicePath)), engine_(port_, timer_, std::move(system), timings)
{
    engine_.setDataFolder(dataFolder);
    port_.texts = std::move(text);
    // The handlers capture this, so the session must stay at its address while they can run.
    framing_.OnStringPacket = [this](const QByteArray& line, bool cut) { engine_.onLine(line, cut); };
    timer_.OnTimer = [this] { engine_.onTick(); };
    port_.onError = [this](const QString& reason) { engine_.portLost(reason); };
}

} // namespace vandrel::link
