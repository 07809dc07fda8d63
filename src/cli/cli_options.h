#pragma once
// The command line of vandrel-cli: what it is asked to do, parsed from its
// arguments, and its usage text.

#include "link/modem_outcome.h"
#include "link/modem_parameters.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vandrel::cli {

enum class Command { Help, Ports, Read, Write, Preset, Fleet };

// How the program ends, as scripts see it.
enum ExitCode : int {
    kDone = 0,            // read, written and verified, or already right
    kNotDone = 1,         // refused, no answer, not verified, no key: see the message
    kUsage = 2,           // a bad command line or installation file
    kNoModem = 3,         // no modem answered on the port
    kPortUnavailable = 4, // the port could not be opened, or was lost
    kInterrupted = 130,   // Ctrl-C (or SIGTERM, SIGHUP): command mode left, port released
};

// The port as the user named it: COMn (through the port map on Linux) or a
// device path.
struct PortName {
    int comNumber = 0; // 0 for a device path
    QString device;    // the device path given

    // "COM3" or the device path.
    QString text() const;
};

struct Options {
    Command command = Command::Help;
    PortName port;
    // write: the values asked for; preset: which one.
    link::ModemValues values;
    link::Operation preset = link::Operation::KelvaraPreset;
    // fleet
    QString installation;
    QString log;
    bool prove = false;
    std::optional<int> count;
    // on every command
    bool json = false;
    bool trace = false;
};

struct ParsedOptions {
    std::optional<Options> options;
    QString error; // why the command line is not valid, in English as the usage text is
};

// The arguments after the program's name.
ParsedOptions parseOptions(const QStringList& args);
// A port argument: "COM3" (any letter case, 1 to the highest port number) or
// a device path; none for anything else.
std::optional<PortName> parsePort(const QString& text);

QString usageText();

} // namespace vandrel::cli
