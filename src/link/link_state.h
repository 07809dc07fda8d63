#pragma once
// What the modem dialogue knows of the modem and of the user's pending
// changes; read by the window and the tests, written only by the dialogue.

#include <QString>
#include <QStringList>

#include <optional>

namespace vandrel::link {

// The modem's serial baud codes (its BD parameter) that the program offers;
// the position in the baud group is the code minus 3.
enum class BaudCode { Baud9600 = 3, Baud19200 = 4 };

constexpr int baudRateOf(BaudCode code)
{
    return code == BaudCode::Baud9600 ? 9600 : 19200;
}
inline QString baudTextOf(BaudCode code)
{
    return QString::number(baudRateOf(code));
}
// The code whose group position is `position`; none for any other position.
constexpr std::optional<BaudCode> baudCodeAt(int position)
{
    if (position == 0)
        return BaudCode::Baud9600;
    if (position == 1)
        return BaudCode::Baud19200;
    return std::nullopt;
}
constexpr int positionOf(BaudCode code)
{
    return static_cast<int>(code) - 3;
}

// Power levels 0..4 (10 to 18 dBm) and channels as their position in the
// channel list (0 = C ... 11 = 17); none = not read yet, or no change.
struct LinkState {
    BaudCode baudCode = BaudCode::Baud19200;  // as last found or set
    std::optional<BaudCode> newBaudCode;
    std::optional<int> powerLevel;
    std::optional<int> newPowerLevel;
    std::optional<int> channel;
    std::optional<int> newChannel;
    // A modem answered the handshake on the open port.
    bool connected = false;
    // Decimal numbers of the ports found available.
    QStringList portList;

    int baudRate() const { return baudRateOf(baudCode); }
    QString baudText() const { return baudTextOf(baudCode); }
    bool changePending() const { return newBaudCode || newPowerLevel || newChannel; }
};

} // namespace vandrel::link
