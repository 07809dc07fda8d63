/*
 * One table row per modem parameter feeds the AT commands, the check of the answers and the texts
 * and positions of the window's groups. A query's answer comes back through parseValue as a
 * number, which valueText and offeredPosition turn into what a group shows; offeredValue goes the
 * other way, from a chosen position to the number setCommand sends. The table is constant once
 * built, so no call depends on an earlier one.
 */
#include "link/modem_parameters.h"

#include "link/text_keys.h"

namespace vandrel::link {

namespace {

const std::array<ParameterInfo, kParameterCount>& table()
{
    // The rows must stand in the order of the Parameter enum: parameterInfo indexes by the enum's
    // value and does not look at the row's id, so a misplaced row would send another parameter's
    // letters.
    static const std::array<ParameterInfo, kParameterCount> parameters = {{
        // Kelvara runs at 19200 or 9600 baud (BD 4, 3).
        {Parameter::Baud, "BD", keys::Baud, 0, 7, {3, 4}},
        // Channels 0x0C (C) to 0x17, all of them offered.
        {Parameter::Channel,
         "CH",
         keys::Channel,
         0x0C,
         0x17,
         {0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17}},
        // Power levels 0 to 4: 10 to 18 dBm.
        {Parameter::Power, "PL", keys::Power, 0, 4, {0, 1, 2, 3, 4}},
        // The address of the modems it sends to (FFFF: all of them).
        {Parameter::Destination, "DL", nullptr, 0, 0xFFFF, {}},
        // The silence around "+++", in ms.
        {Parameter::GuardTime, "GT", nullptr, 2, 0xCE4, {}},
        {Parameter::Encryption, "EE", nullptr, 0, 1, {0, 1}},
    }};
    return parameters;
}

QString hex(int value)
{
    return QString::number(value, 16).toUpper();
}

} // namespace

const ParameterInfo& parameterInfo(Parameter p)
{
    return table()[static_cast<std::size_t>(p)];
}

QString queryCommand(Parameter p)
{
    return QStringLiteral("AT") + QLatin1String(parameterInfo(p).letters) + QLatin1Char('\r');
}

QString setCommand(Parameter p, int value)
{
    return QStringLiteral("AT") + QLatin1String(parameterInfo(p).letters) + hex(value) + QLatin1Char('\r');
}

std::optional<int> parseValue(Parameter p, const QString& reply)
{
    // Not QString::toInt alone: it takes a sign and a "0x" too, and a
    // hexadecimal answer has neither.
    if (reply.isEmpty() || reply.size() > 8)
        return std::nullopt;
    for (QChar c : reply)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')))
            return std::nullopt;
    const int value = reply.toInt(nullptr, 16);
    const ParameterInfo& info = parameterInfo(p);
    // For the channel (12 to 23), "17" reads as 23 and passes, while "18" reads as 24 and gives
    // none.
    if (value < info.low || value > info.high)
        return std::nullopt;
    return value;
}

QString valueText(Parameter p, int value)
{
    switch (p) {
    case Parameter::Baud: return QString::number(baudRateOf(BaudCode(value)));
    case Parameter::Power: return QStringLiteral("%1 dBm").arg(10 + 2 * value);
    case Parameter::Channel:
    case Parameter::Destination:
    case Parameter::GuardTime:
    case Parameter::Encryption: break;
    }
    return hex(value);
}

QString ModemValues::text() const
{
    QStringList parts;
    for (Parameter p : kInstallationParameters)
        if (const std::optional<int> value = get(p))
            parts.append(QLatin1String(parameterInfo(p).letters) + QLatin1Char('=') + hex(*value));
    return parts.join(QLatin1Char(' '));
}

QString ModemIdentity::serialText() const
{
    // Zeros pad the number to 16 digits: 0x1A2B gives "0000000000001A2B".
    return serial ? QStringLiteral("%1").arg(*serial, 16, 16, QLatin1Char('0')).toUpper() : QString();
}

int offeredPosition(Parameter p, int value)
{
    // Baud code 4 is at position 1; code 7 is not in the list, so indexOf gives -1, which
    // isKelvaraRate relies on.
    return int(parameterInfo(p).offered.indexOf(value));
}

std::optional<int> offeredValue(Parameter p, int position)
{
    const QList<int>& offered = parameterInfo(p).offered;
    if (position < 0 || position >= offered.size())
        return std::nullopt;
    return offered.at(position);
}

QStringList offeredTexts(Parameter p)
{
    QStringList texts;
    for (int value : parameterInfo(p).offered)
        texts.append(valueText(p, value));
    return texts;
}

bool isKelvaraRate(BaudCode code)
{
    return offeredPosition(Parameter::Baud, int(code)) >= 0;
}

} // namespace vandrel::link
