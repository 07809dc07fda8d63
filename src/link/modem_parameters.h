#pragma once
// The modem's parameters as this program uses them: each is written once
// here (its two letters, its range, the values the window offers, its label in
// the trace) and drives the query, the parsing of the answer and the write.

#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <optional>

namespace vandrel::link {

// The modem's settings that the program reads and writes. The first three
// are the ones the window shows and the user changes, in the order a read
// asks for them; an installation also sets the destination and the guard
// time, and follows the encryption switch, which goes with the channel.
enum class Parameter { Baud, Channel, Power, Destination, GuardTime, Encryption };
inline constexpr int kParameterCount = 6;
inline constexpr std::array<Parameter, 3> kParameters{Parameter::Baud, Parameter::Channel, Parameter::Power};
inline constexpr std::array<Parameter, 6> kInstallationParameters{Parameter::Baud,      Parameter::Channel,
                                                                  Parameter::Power,     Parameter::Destination,
                                                                  Parameter::GuardTime, Parameter::Encryption};

struct ParameterInfo {
    Parameter id;
    const char* letters;  // after "AT": "BD"
    const char* traceKey; // the trace line before its query ("Baud"); none: the query itself
    int low, high;        // the modem's range of values
    QList<int> offered;   // the values the window's group offers, in its order
};

const ParameterInfo& parameterInfo(Parameter p);

// "ATBD\r"
QString queryCommand(Parameter p);
// "ATBD4\r", "ATCHD\r": the value in upper-case hexadecimal, as the modem
// writes it in its own answers.
QString setCommand(Parameter p, int value);
// A query's answer: hexadecimal digits within the range; none for anything else.
std::optional<int> parseValue(Parameter p, const QString& reply);
// The value as the window's group writes it: "19200", "D", "18 dBm".
QString valueText(Parameter p, int value);
// The group position of a value; -1 for a value the group does not offer.
int offeredPosition(Parameter p, int value);
// The value at a group position; none for a position outside the group.
std::optional<int> offeredValue(Parameter p, int position);
// Every offered value's text, in the group's order.
QStringList offeredTexts(Parameter p);

// The modem's serial baud codes (BD 0..7). The window offers 9600 and 19200;
// the others are rates that another program may have left a modem at.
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
inline constexpr int kChannelC = 0x0C;

constexpr int baudRateOf(BaudCode code)
{
    constexpr int rates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    const int i = static_cast<int>(code);
    return i >= 0 && i < 8 ? rates[i] : 19200;
}
// Whether Kelvara can use a modem at this rate (the baud group offers it).
bool isKelvaraRate(BaudCode code);

// What is known of a modem's three values (or what is to be written): a
// value per parameter, or none.
class ModemValues {
public:
    std::optional<int> get(Parameter p) const { return values_[index(p)]; }
    void set(Parameter p, std::optional<int> value) { values_[index(p)] = value; }
    bool empty() const
    {
        return std::none_of(values_.begin(), values_.end(), [](const auto& v) { return v.has_value(); });
    }
    bool operator==(const ModemValues&) const = default;
    // "BD=4 CH=C PL=4": the values held, in the modem's own notation.
    QString text() const;

private:
    static std::size_t index(Parameter p) { return static_cast<std::size_t>(p); }
    std::array<std::optional<int>, kParameterCount> values_;
};

// What a module is and cannot change: its 64-bit serial number (ATSH the
// upper, ATSL the lower half) and its firmware version (ATVR).
struct ModemIdentity {
    std::optional<quint64> serial;
    QString firmware;
    bool operator==(const ModemIdentity&) const = default;
    // The serial number as 16 hexadecimal digits; empty when unknown.
    QString serialText() const;
};

} // namespace vandrel::link
