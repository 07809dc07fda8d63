/*
 * Turns the argument list into either a filled Options or one error text, without opening a port
 * or a file. parseOptions makes one pass that checks each option's value as it meets it and
 * collects the remaining words, then takes the command, its port and a preset's name off the front
 * of those words. parsePort and the small value parsers return nullopt for text they refuse, and
 * parseOptions turns that into a message. Whether an option suits the command is judged last,
 * because options may come before the command word.
 */
#include "cli/cli_options.h"

#include "link/port_map.h"

#include <QDir>

namespace vandrel::cli {

using link::Parameter;

QString PortName::text() const
{
    return comNumber > 0 ? QStringLiteral("COM%1").arg(comNumber) : device;
}

// Tells the two forms apart by the first three letters: "com7" gives number 7 with no device,
// "/dev/ttyUSB0" gives number 0 with that path. Only the form is checked, not whether the port
// exists.
std::optional<PortName> parsePort(const QString& text)
{
    if (text.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)) {
        bool ok = false;
        const QStringView number = QStringView(text).mid(3);
        // toInt alone would take "03" and "+3" as 3, so the number is written back and compared
        // with what was typed; "COM03" is refused because "3" differs from "03".
        const int n = number.toInt(&ok, 10);
        // Written as the system writes it: no sign, no leading zero.
        if (ok && n >= 1 && n <= link::kMaxComNumber && number == QString::number(n))
            return PortName{n, {}};
        // Text that starts with COM never reaches the device test, so a relative path such as
        // "com/a" is refused as well.
        return std::nullopt;
    }
    // A device: a path, never an option or an empty word.
    const bool path = text.contains(QLatin1Char('/')) || text.contains(QDir::separator());
    if (!path || text.startsWith(QLatin1Char('-')))
        return std::nullopt;
    return PortName{0, text};
}

namespace {

// Gives the modem's code for the rate, not the rate itself, as that is what the values hold;
// baudRateOf turns it back for printing.
std::optional<int> parseBaud(const QString& text)
{
    if (text == QLatin1String("9600"))
        return int(link::BaudCode::Baud9600);
    if (text == QLatin1String("19200"))
        return int(link::BaudCode::Baud19200);
    return std::nullopt;
}

// The length test refuses longer spellings such as "00C" before parseValue sees them, and the
// upper case makes "c" and "C" the same channel. The range is left to parseValue.
std::optional<int> parseChannel(const QString& text)
{
    // Written as the modem and the window write it: hexadecimal, C to 17.
    return text.size() <= 2 ? link::parseValue(Parameter::Channel, text.toUpper()) : std::nullopt;
}

std::optional<int> parsePower(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // One character only: "04" and "+4" are refused although toInt reads both as 4. Whether a
    // single digit is in range is left to parseValue.
    if (!ok || text.size() != 1)
        return std::nullopt;
    return link::parseValue(Parameter::Power, QString::number(value));
}

} // namespace

// Returns with options set when the line is valid, otherwise with error set and options empty. The
// first fault found ends the parse.
ParsedOptions parseOptions(const QStringList& args)
{
    ParsedOptions parsed;
    Options o;
    QStringList words;
    const auto fail = [&parsed](const QString& why) {
        parsed.error = why;
        return parsed;
    };
    // Options may stand anywhere; everything else is the command and its words.
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Moves i on to the value so that the loop does not read it again as a word: in "write
        // COM3 --baud 19200" the option is at i = 2, this makes i 3, and the loop goes on at 4.
        // The value is taken as it stands, even with a leading '-'.
        const auto value = [&](QString& into) {
            if (i + 1 >= args.size())
                return false;
            into = args[++i];
            return true;
        };
        QString v;
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            // Help wins over whatever follows it and over a missing command, but a fault in an
            // earlier argument has already returned.
            o.command = Command::Help;
            parsed.options = o;
            return parsed;
        }
        if (a == QLatin1String("--json"))
            o.json = true;
        else if (a == QLatin1String("--trace"))
            o.trace = true;
        else if (a == QLatin1String("--prove"))
            o.prove = true;
        else if (a == QLatin1String("--baud")) {
            if (!value(v) || !parseBaud(v))
                return fail(QStringLiteral("--baud takes 9600 or 19200"));
            o.values.set(Parameter::Baud, parseBaud(v));
        } else if (a == QLatin1String("--channel")) {
            if (!value(v) || !parseChannel(v))
                return fail(
                    QStringLiteral("--channel takes a channel from C to 17 (hexadecimal, as the modem writes it)"));
            o.values.set(Parameter::Channel, parseChannel(v));
        } else if (a == QLatin1String("--power")) {
            if (!value(v) || !parsePower(v))
                return fail(QStringLiteral("--power takes a power level from 0 to 4"));
            o.values.set(Parameter::Power, parsePower(v));
        } else if (a == QLatin1String("--installation")) {
            if (!value(o.installation) || o.installation.isEmpty())
                return fail(QStringLiteral("--installation takes a file"));
        } else if (a == QLatin1String("--log")) {
            if (!value(o.log) || o.log.isEmpty())
                return fail(QStringLiteral("--log takes a file"));
        } else if (a == QLatin1String("--count")) {
            bool ok = false;
            // With no argument left, ok stays false, so a missing number is refused by the same
            // test as "abc"; "0" converts but fails the lower limit.
            const int n = value(v) ? v.toInt(&ok, 10) : 0;
            if (!ok || n < 1)
                return fail(QStringLiteral("--count takes a number of modems, 1 or more"));
            o.count = n;
        } else if (a.startsWith(QLatin1String("--")) || (a.startsWith(QLatin1Char('-')) && a.size() > 1)) {
            return fail(QStringLiteral("unknown option %1").arg(a));
        } else {
            // A lone "-" arrives here as a word, not as an unknown option.
            words.append(a);
        }
    }
    if (words.isEmpty())
        return fail(QStringLiteral("no command given"));
    const QString command = words.takeFirst();
    const auto takePort = [&]() -> bool {
        if (words.isEmpty())
            return false;
        const std::optional<PortName> port = parsePort(words.takeFirst());
        if (!port)
            return false;
        o.port = *port;
        return true;
    };
    // The options were gathered before the command was known, so their two groups are noted here
    // and held against it at the end. --json and --trace are in neither group and pass with every
    // command.
    const bool writes = !o.values.empty();
    const bool fleetOnly = !o.installation.isEmpty() || !o.log.isEmpty() || o.prove || o.count;
    if (command == QLatin1String("ports")) {
        o.command = Command::Ports;
    } else if (command == QLatin1String("read")) {
        o.command = Command::Read;
        if (!takePort())
            return fail(QStringLiteral("read needs a port: COMn or a device"));
    } else if (command == QLatin1String("write")) {
        o.command = Command::Write;
        if (!takePort())
            return fail(QStringLiteral("write needs a port: COMn or a device"));
        if (!writes)
            return fail(QStringLiteral("write needs at least one of --baud, --channel, --power"));
    } else if (command == QLatin1String("preset")) {
        o.command = Command::Preset;
        if (!takePort())
            return fail(QStringLiteral("preset needs a port: COMn or a device"));
        // A missing name becomes an empty string, which matches neither preset and so gives the
        // same message as a wrong one.
        const QString which = words.isEmpty() ? QString() : words.takeFirst();
        if (which == QLatin1String("kelvara"))
            o.preset = link::Operation::KelvaraPreset;
        else if (which == QLatin1String("factory"))
            o.preset = link::Operation::FactoryPreset;
        else
            return fail(QStringLiteral("preset needs kelvara or factory after the port"));
    } else if (command == QLatin1String("fleet")) {
        o.command = Command::Fleet;
        if (!takePort())
            return fail(QStringLiteral("fleet needs a port: COMn or a device"));
        if (o.installation.isEmpty())
            return fail(QStringLiteral("fleet needs --installation FILE"));
    } else {
        return fail(QStringLiteral("unknown command %1").arg(command));
    }
    // The command has taken its own words by now, so the rest is surplus: "ports COM3" fails with
    // "unexpected COM3".
    if (!words.isEmpty())
        return fail(QStringLiteral("unexpected %1").arg(words.first()));
    // "read COM3 --power 2" is refused only here; without this test the power value would be
    // dropped without a word.
    if (writes && o.command != Command::Write)
        return fail(QStringLiteral("--baud, --channel and --power belong to write"));
    if (fleetOnly && o.command != Command::Fleet)
        return fail(QStringLiteral("--installation, --log, --prove and --count belong to fleet"));
    parsed.options = o;
    return parsed;
}

QString usageText()
{
    // The limits are plain text: COM50, C..17 and 0..4 are not taken from kMaxComNumber or
    // parseValue, and the exit codes repeat ExitCode, so a change there has to be made here too.
    return QStringLiteral("Usage: vandrel-cli COMMAND [OPTIONS]\n"
                          "Reads and sets up XBee-PRO radio modems for Kelvara, as the Vandrel window does.\n"
                          "\n"
                          "Commands:\n"
                          "  ports                         the serial ports, as the window lists them\n"
                          "  read PORT                     find the modem at any rate; print its baud rate, channel,\n"
                          "                                power level, serial number and firmware version\n"
                          "  write PORT [--baud 9600|19200] [--channel C..17] [--power 0..4]\n"
                          "                                write what differs (the network key from the key file on\n"
                          "                                every channel but C), store it, read it back and compare\n"
                          "  preset PORT kelvara|factory   write the Kelvara preset or the factory settings\n"
                          "  fleet PORT --installation FILE [--log FILE] [--prove] [--count N]\n"
                          "                                set up modem after modem as plugged in on PORT: write what\n"
                          "                                differs from the installation, store, verify and log it\n"
                          "                                (--prove: after a software reset; --count: end after N\n"
                          "                                modems; the log defaults to the installation file's name\n"
                          "                                with .csv, beside it). It ends with Ctrl-C or --count.\n"
                          "\n"
                          "PORT is COMn (COM1 to COM50; on Linux through the port map) or a device path.\n"
                          "\n"
                          "Options for every command:\n"
                          "  --json      one JSON object per modem on standard output\n"
                          "  --trace     the dialogue with the modem on standard error (the network key hidden)\n"
                          "  --help      this text\n"
                          "\n"
                          "Exit codes:\n"
                          "  0    done: read; written, stored and verified; or already right (fleet: every modem)\n"
                          "  1    refused, no answer, not verified, or no network key: the message says what the\n"
                          "       modem may hold\n"
                          "  2    a bad command line, or an installation file that cannot be used\n"
                          "  3    no modem answered on the port\n"
                          "  4    the port could not be opened, or was lost\n"
                          "  130  interrupted (Ctrl-C): command mode left, the port released\n");
}

} // namespace vandrel::cli
