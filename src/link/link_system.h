#pragma once
// What the modem dialogue asks of the machine, and how long it waits for
// the modem. The program passes the platform's answers and the defaults;
// tests pass their own devices and clock.

#include <QString>

#include <functional>

namespace vandrel::link {

// How long the dialogue waits, in milliseconds.
struct LinkTimings {
    // The modem takes "+++" only after its guard time (GT) of silence before
    // and after it: 1 s from the factory, 256 ms in a Kelvara installation, up
    // to 0xCE4 = 3300 ms. Until a modem has shown its guard time, the dialogue
    // keeps this much silence before "+++" and sends nothing for this long
    // after it, so that no modem with the factory's guard time or less can be
    // half-way into command mode when the next byte comes; the line then
    // decides (see AtExchange).
    int handshakeTickMs = 1200;
    // The longest guard time a modem can have, and some margin: at the two
    // Kelvara rates the search waits this long before and after "+++", so
    // that a modem with any guard time is found there and never hears a
    // "+++" of ours as data.
    int longestGuardMs = 3500;
    // Beyond the guard time a modem has shown: our silence before "+++" (the
    // adapter's buffers and the timer's slack), and the wait after it.
    int guardMarginMs = 200;
    // A command's answer. The modem answers within milliseconds (storing takes
    // some tens); 2 s leave room for a loaded machine and a slow adapter.
    int answerMs = 2000;
    // The modem leaves command mode by itself this long after its last valid
    // command (its CT, 10 s from the factory; Kelvara never changes it). Until
    // then a "+++" of ours would not be an escape.
    int commandModeMs = 10000;
    // A command after a failure goes out only this soon after the modem's last
    // valid answer: its command-mode time-out is 200 ms at the least, so the
    // modem is then surely still listening for commands, whatever its CT.
    int surelyInCommandModeMs = 150;
};

// What the link asks of the machine.
struct LinkSystem {
    // Whether a device could be opened now: the platform's test and the
    // serial lock file, as the open itself does them.
    std::function<bool(const QString& devicePath)> portAvailable;
    // Whether a device is still there (the open port's, which the
    // availability test cannot tell, as we hold it); true where the system
    // cannot say.
    std::function<bool(const QString& devicePath)> devicePresent;
    // A monotonic clock in milliseconds.
    std::function<qint64()> clockMs;

    // The running machine's.
    static LinkSystem platform();
    // `system` with each empty member filled in from the platform's.
    static LinkSystem completed(LinkSystem system);
};

} // namespace vandrel::link
