#pragma once
// One open serial line as the system gives it: 8N1, no flow control, DTR and RTS raised (no Qt here, so the Windows
// side builds on its own).

#include <cstddef>
#include <memory>
#include <string>

namespace vandrel::link::platform {

// Why a line could not be opened or failed while open, as far as the system
// tells.
struct SerialLineFailure {
    enum class Kind {
        Missing, // no such device, or it went away
        InUse,   // another program holds it (on Windows also "access denied": a COM port has no rights of its own)
        Refused, // this user may not open it
        HungUp,  // the open line hung up: the far end closed, the adapter was pulled
        Stalled, // the device took nothing to send for a second
        Other,
    };
    Kind kind = Kind::Other;
    // The system's own words, UTF-8, without a closing line break.
    std::string systemText;
};

class SerialLine {
public:
    enum class ReadResult {
        Data,    // bytes were appended
        Nothing, // nothing came within the wait
        Failed,  // the device failed (removed, hung up): failure() says how
    };

    virtual ~SerialLine() = default;

    // Sets the line speed at once, without closing the line.
    virtual bool setBaud(int baud) = 0;
    // Discard what is not sent yet / what was received and not read yet.
    // purgeInput also ends a read() waiting in another thread at once, so
    // that the reader's next read begins after the purge.
    virtual void purgeOutput() = 0;
    virtual void purgeInput() = 0;
    // Ends a read() waiting in another thread at once, taking nothing.
    virtual void interruptRead() = 0;

    // Hands the bytes to the system now; returns within about a second even
    // on a device that takes nothing. False when the device failed.
    virtual bool write(const char* data, std::size_t size) = 0;

    // Waits at most about 0.1 s for input and appends what came to `bytes`.
    // Meant for one reader thread, while another thread writes, purges and
    // changes the speed.
    virtual ReadResult read(std::string& bytes) = 0;

    // How the last failed call of setBaud(), write() or read() failed.
    virtual SerialLineFailure failure() const = 0;
};

// Opens devicePath ("\\.\COMn" on Windows, a device path elsewhere; UTF-8)
// exclusively at `baud`: a device that another program opened exclusively is
// in use (to root too). Null, with `failure` filled in, when that fails.
std::unique_ptr<SerialLine> openSerialLine(const std::string& devicePath, int baud, SerialLineFailure& failure);

} // namespace vandrel::link::platform
