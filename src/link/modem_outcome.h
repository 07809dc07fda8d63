#pragma once
// What the modem engine reports: how each operation ended, one line of the
// dialogue for the trace, and what it is doing meanwhile. Plain data: the
// window and the command line decide what the user sees of it.

#include "link/modem_parameters.h"
#include "link/network_key.h"
#include "link/port_open_failure.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace vandrel::link {

enum class Operation {
    None,          // none was running (a port lost while idle)
    Find,          // open a port and find the modem at any rate
    Read,          // read its baud rate, channel and power level
    Write,         // write and store a set of changes
    KelvaraPreset, // the Kelvara configuration
    FactoryPreset, // the modem's factory settings
    KelvaraRate,   // a modem found at another rate set to 19200 baud
    Reset,         // back to its stored settings (ATFR), to read what it stored
    SetUp,         // one modem of a fleet: found, read, written where it differs, read back
};

// A modem answered "+++" on COMn at `rate` and has left command mode again.
struct Found {
    int comNumber = 0;
    BaudCode rate = BaudCode::Baud19200;
};

// The values a read got; none for a parameter whose answer was no valid
// value. The identity only where the read asked for it.
struct ValuesRead {
    ModemValues values;
    ModemIdentity identity;
};

// One modem of a fleet, in one stay in command mode: what it held, what it
// holds after the write and its store (read back), and whether anything
// was written.
struct SetUpDone {
    ValuesRead before;
    ModemValues after;
    bool written = false;
};

// ATWR was answered "OK": the modem stored what it holds. `written` are the
// three values the operation set (a preset's too); where it changed the rate,
// the modem runs at `rate` once it has left command mode and the port follows.
struct Stored {
    Operation operation = Operation::Write;
    ModemValues written;
    BaudCode rate = BaudCode::Baud19200;
    bool rateChanged = false;
};

// The modem was reset to its stored settings and runs at its stored rate,
// which is not known until it is found again.
struct ResetDone {};

// What the modem may hold after an operation that did not end as planned.
enum class ModemMemory {
    Unchanged,      // nothing of the operation reached its settings
    ResetToStored,  // it had taken some settings; it was reset to what it stored
    MayHoldChanges, // it may hold some settings unstored; a reset follows once it can
    MayHaveStored,  // ATWR went out without an answer: stored or not, a read back tells
    Stored,         // ATWR was answered "OK" before the operation failed
};

struct Failed {
    enum class Reason {
        OpenFailed,     // the port could not be opened: `openFailure` or `detail` says why
        NoModem,        // no modem answered "+++" at any rate
        Refused,        // the modem answered `command` with "ERROR"
        NoAnswer,       // the modem did not answer `command` in time
        PortLost,       // the open port failed: `detail` says how
        KeyUnavailable, // the network key for `channel` could not be read: nothing was sent
        NotConnected,   // no modem has answered on the open port (or none is open)
    };
    Operation operation = Operation::Find;
    Reason reason = Reason::NoModem;
    int comNumber = 0;
    // The command as a message names it: without its CR, "ATKY" without the key.
    QString command;
    ModemMemory memory = ModemMemory::Unchanged;
    std::optional<PortOpenFailure> openFailure;
    QString detail;
    NetworkKeyLookup keyLookup;
    QString keyFile;
    int channel = 0;
};

using Outcome = std::variant<Found, ValuesRead, Stored, ResetDone, SetUpDone, Failed>;

// One line of the trace: a text by key (with its arguments, then `text`
// appended), or the text itself. Lines from the modem are as it sent them,
// its CR included, with any key digits already hidden; our commands as sent,
// never the one that carries the key.
struct TraceLine {
    const char* key = nullptr;
    QStringList args;
    QString text;
    bool fromModem = false;
    // A line from the modem that was longer than the framer keeps: its start.
    bool cut = false;
};

// What the engine is doing, for the cursor, the toolbar and the title.
struct Activity {
    bool busy = false;
    // The rate tried while the search is past the two Kelvara rates.
    std::optional<BaudCode> searchingAt;
    // Waiting for the modem to leave a command mode we cannot end ourselves.
    bool waitingForModem = false;
    bool operator==(const Activity&) const = default;
};

} // namespace vandrel::link
