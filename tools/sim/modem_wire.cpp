/*
 * Moves modem output to the host through a queue whose front item decides what may go next.
 * Sending and reading both run pump, which advances the modem, takes its output and works the
 * queue off until a late answer stops it. Delivered bytes gather in arrived_ until the host reads
 * them.
 */
#include "modem_wire.h"

#include <algorithm>
#include <utility>

namespace vandrel::tools::sim {

ModemWire::ModemWire(Modem& modem) : modem_(modem), baudCode_(modem.parameters().bd)
{
}

char ModemWire::garbled(char c)
{
    // Forcing the top bit keeps the result at 0x80 or above, so it is never a CR: 'O' (0x4F)
    // becomes 0xF3.
    return static_cast<char>((static_cast<unsigned char>(c) * 7u ^ 0x5Au) | 0x80u);
}

void ModemWire::send(std::string_view bytes, unsigned hostBitsPerSecond, TimePoint now)
{
    // The rate the modem listens at is the one its answers before now left it at.
    pump(hostBitsPerSecond, now);
    modem_.receive(bytes, hostBitsPerSecond == modemBitsPerSecond(), now);
    pump(hostBitsPerSecond, now);
}

std::string ModemWire::receive(unsigned hostBitsPerSecond, TimePoint now)
{
    pump(hostBitsPerSecond, now);
    return std::exchange(arrived_, {});
}

void ModemWire::radioLine(std::string_view line, TimePoint now)
{
    // Brings the modem's mode up to `now` before it is tested below.
    modem_.advance(now);
    if (modem_.poweredOn() && !modem_.inCommandMode())
        queue_.push_back(Modem::Output{std::string(line), -1, true, now});
}

std::optional<ModemWire::TimePoint> ModemWire::nextDeadline() const
{
    std::optional<TimePoint> next = modem_.nextDeadline();
    // Only the first item can hold the others up.
    if (!queue_.empty() && queue_.front().newBaudCode < 0)
        next = next ? std::min(*next, queue_.front().notBefore) : queue_.front().notBefore;
    return next;
}

void ModemWire::pump(unsigned hostBitsPerSecond, TimePoint now)
{
    modem_.advance(now);
    for (Modem::Output& item : modem_.takeOutput())
        queue_.push_back(std::move(item));
    while (!queue_.empty()) {
        Modem::Output& front = queue_.front();
        if (front.newBaudCode >= 0) {
            baudCode_ = static_cast<unsigned>(front.newBaudCode);
        } else if (front.notBefore > now) {
            // A late item also holds back the rate changes and bytes behind it, which keeps the
            // order.
            return;
        } else {
            std::string bytes = std::move(front.bytes);
            if (hostBitsPerSecond != modemBitsPerSecond())
                std::transform(bytes.begin(), bytes.end(), bytes.begin(), garbled);
            arrived_ += bytes;
        }
        queue_.pop_front();
    }
}

} // namespace vandrel::tools::sim
