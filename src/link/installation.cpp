/*
 * Builds, reads, writes and compares the values a modem should hold. One key table drives the
 * file's reading and writing and both comparisons, while kelvara() sets the same values by hand
 * and has to be kept in step with it. Encryption is derived from the channel wherever a modem's
 * values are compared.
 */
#include "link/installation.h"

#include "files/regular_file.h"
#include "files/settings.h"

#include <array>

namespace vandrel::link {

namespace {

constexpr QLatin1StringView kSection("Installation");
// An installation file holds a few lines.
constexpr qint64 kMaxFileSize = qint64(64) * 1024;

// Encryption is left out because it follows from the channel. The order is that of the lines
// written, and decides which bad key is reported first.
constexpr std::array<Parameter, 5> kKeys{Parameter::Baud, Parameter::Channel, Parameter::Power, Parameter::Destination,
                                         Parameter::GuardTime};
constexpr int kKelvaraDestination = 0xFFFF;
constexpr int kKelvaraGuardMs = 0x100;

std::optional<int> valueOfText(Parameter p, const QString& text)
{
    // The file holds the rate but the modem a code: the text 19200 becomes code 4. The text must
    // match exactly, so 019200 is turned down.
    if (p == Parameter::Baud) {
        for (int code : parameterInfo(Parameter::Baud).offered)
            if (text == QString::number(baudRateOf(BaudCode(code))))
                return code;
        return std::nullopt;
    }
    return parseValue(p, text);
}

QString textOfValue(Parameter p, int value)
{
    // Everything but the baud rate is written in hexadecimal, so a guard time of 256 ms becomes
    // 100. A baud code outside 0 to 7 would be written as 19200.
    return p == Parameter::Baud ? QString::number(baudRateOf(BaudCode(value))) : QString::number(value, 16).toUpper();
}

int encryptionFor(int channel)
{
    return channel == kChannelC ? 0 : 1;
}

} // namespace

QString installationKey(Parameter p)
{
    switch (p) {
    case Parameter::Baud: return QStringLiteral("Baud");
    case Parameter::Channel: return QStringLiteral("Channel");
    case Parameter::Power: return QStringLiteral("Power");
    case Parameter::Destination: return QStringLiteral("Destination");
    case Parameter::GuardTime: return QStringLiteral("GuardTime");
    case Parameter::Encryption: break;
    }
    return QStringLiteral("Encryption");
}

Installation Installation::kelvara(const ModemValues& window)
{
    // The window must hold all three values, as the comparisons below count on a complete target.
    Installation i;
    for (Parameter p : {Parameter::Baud, Parameter::Channel, Parameter::Power})
        i.target.set(p, window.get(p));
    i.target.set(Parameter::Destination, kKelvaraDestination);
    i.target.set(Parameter::GuardTime, kKelvaraGuardMs);
    return i;
}

ModemValues Installation::changesFor(const ModemValues& found) const
{
    ModemValues changes;
    // A value that was not read differs from the target too, so it is written. The channel has its
    // own rule below.
    for (Parameter p : kKeys)
        if (p != Parameter::Channel && found.get(p) != target.get(p))
            changes.set(p, target.get(p));
    const std::optional<int> channel = target.get(Parameter::Channel);
    // With C as the target, a modem on C with encryption 1 gets the channel again, and so does one
    // whose encryption was not read. With D the first test alone decides.
    if (channel &&
        (*channel != kChannelC || found.get(Parameter::Channel) != channel ||
         found.get(Parameter::Encryption) != encryptionFor(*channel)))
        changes.set(Parameter::Channel, channel);
    return changes;
}

// Not the same as changesFor() being empty: a modem that matches on channel D is held, yet
// changesFor() still returns its channel.
bool Installation::heldBy(const ModemValues& values) const
{
    for (Parameter p : kKeys)
        if (values.get(p) != target.get(p))
            return false;
    const std::optional<int> channel = target.get(Parameter::Channel);
    // Encryption that was not read passes here. Otherwise the channel is dereferenced unchecked,
    // which relies on the target having one.
    return !values.get(Parameter::Encryption) || values.get(Parameter::Encryption) == encryptionFor(*channel);
}

InstallationRead readInstallation(const QString& path)
{
    InstallationRead read;
    const files::FileResult file = files::readRegularFile(path, kMaxFileSize);
    if (!file.ok()) {
        read.detail = file.reason;
        return read;
    }
    // The read above serves as the check that yields the system's words; the values come from
    // Settings, which gets the path and not the content.
    const files::Settings settings(path);
    Installation installation;
    for (Parameter p : kKeys) {
        const QString key = installationKey(p);
        const std::optional<int> value = valueOfText(p, settings.readString(kSection, key, {}));
        // The first bad value ends the read with `installation` still empty, so a caller never
        // gets a half-filled one.
        if (!value) {
            read.status = InstallationRead::Status::BadValue;
            read.key = key;
            return read;
        }
        installation.target.set(p, value);
    }
    read.status = InstallationRead::Status::Ok;
    read.installation = installation;
    return read;
}

bool writeInstallation(const QString& path, const Installation& installation, QString& reason)
{
    // The whole file is replaced, so notes added by hand do not survive a save.
    QByteArray text = "; What every modem of this scoring installation is set to. Baud in bits per second,\r\n"
                      "; Power 0 to 4 (10 to 18 dBm); Channel, Destination and GuardTime (ms) in hexadecimal.\r\n"
                      "; The key of every channel but C comes from the key file.\r\n"
                      "[Installation]\r\n";
    // A value that is not set gets no line, and reading the file back then reports its key as bad.
    for (Parameter p : kKeys)
        if (const std::optional<int> value = installation.target.get(p))
            text += (installationKey(p) + QLatin1Char('=') + textOfValue(p, *value)).toUtf8() + "\r\n";
    const files::FileResult result = files::replaceRegularFile(path, text);
    reason = result.reason;
    return result.ok();
}

} // namespace vandrel::link
