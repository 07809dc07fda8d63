#pragma once
// An installation: what every modem of one scoring installation is set to
// (baud rate, channel, power level, destination, guard time), kept in a small
// text file that a club can keep, copy to another PC and edit by hand:
//
//   [Installation]
//   Baud=19200
//   Channel=D
//   Power=4
//   Destination=FFFF
//   GuardTime=100
//
// Baud in bits per second (9600 or 19200), Power 0 to 4 (10 to 18 dBm),
// Channel, Destination and GuardTime in hexadecimal as the modem writes them
// (GuardTime in ms, 2 to CE4). The network key is not in it: every channel
// but C takes its key from the key file, as Save does, so the file holds no
// secret. Encryption goes with the channel: off on C, else on.

#include "link/modem_parameters.h"

#include <QString>

#include <optional>

namespace vandrel::link {

struct Installation {
    // Baud, Channel, Power, Destination and GuardTime, all of them set.
    ModemValues target;

    // The Kelvara configuration with the given baud rate, channel and power
    // level: broadcast to every modem (FFFF), guard time 0x100.
    static Installation kelvara(const ModemValues& window);

    // What to write into a modem that holds `found` so that it holds the
    // installation: each value that differs; the channel also where it is
    // right but its encryption is not, and on every channel but C always
    // (its key cannot be read back, so it is written anew).
    ModemValues changesFor(const ModemValues& found) const;
    // Whether a modem that holds `values` is set up as the installation says
    // (encryption included, as far as it can be read).
    bool heldBy(const ModemValues& values) const;
};

struct InstallationRead {
    enum class Status {
        Ok,
        Unreadable, // missing, not a regular file, too large, or an error: `detail`
        BadValue,   // `key` is missing or holds no valid value
    };
    Status status = Status::Unreadable;
    std::optional<Installation> installation;
    QString detail; // the system's words (Unreadable)
    QString key;    // the offending key (BadValue)
};

InstallationRead readInstallation(const QString& path);
// False, with the system's words in `reason`, when the file cannot be written.
bool writeInstallation(const QString& path, const Installation& installation, QString& reason);

// The file's keys, in their order.
QString installationKey(Parameter p);

} // namespace vandrel::link
