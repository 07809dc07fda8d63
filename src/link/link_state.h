#pragma once
// What the modem dialogue knows of the modem and of the user's pending
// changes; read by the window and the tests, written only by the dialogue.

#include <QString>
#include <QStringList>

#include <optional>

namespace vandrel::link {

// The modem's serial baud codes (its BD parameter, 0 to 7). The program
// offers 9600 and 19200 in the baud group (its position is the code minus
// 3); the others are rates that another program may have left a modem at.
enum class BaudCode {
    Baud1200 = 0,
    Baud2400 = 1,
    Baud4800 = 2,
    Baud9600 = 3,
    Baud19200 = 4,
    Baud38400 = 5,
    Baud57600 = 6,
    Baud115200 = 7,
};

constexpr int baudRateOf(BaudCode code)
{
    constexpr int rates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    const int i = static_cast<int>(code);
    return i >= 0 && i < 8 ? rates[i] : 19200;
}
inline QString baudTextOf(BaudCode code)
{
    return QString::number(baudRateOf(code));
}
// The code of a BD value 0..7; none for any other value.
constexpr std::optional<BaudCode> baudCodeOf(int value)
{
    if (value < 0 || value > 7)
        return std::nullopt;
    return static_cast<BaudCode>(value);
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
// The group position of a code; -1 for a rate the group does not offer.
constexpr int positionOf(BaudCode code)
{
    return code == BaudCode::Baud9600 ? 0 : code == BaudCode::Baud19200 ? 1 : -1;
}

// Power levels 0..4 (10 to 18 dBm) and channels as their position in the
// channel list (0 = C ... 11 = 17); none = not read yet, or no change.
struct LinkState {
    BaudCode baudCode = BaudCode::Baud19200; // as last found or set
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
