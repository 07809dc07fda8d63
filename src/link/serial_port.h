#pragma once
// The serial port as the modem dialogue uses it: one port, 8N1, no flow
// control, opened by number, bytes out, bytes and errors in.

#include "link/port_open_failure.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

namespace vandrel::link {

// Raised by open() when the port cannot be opened. With a failure() the
// user's message says why in the active language; without one, what() is the
// reason in English.
class PortOpenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit PortOpenError(PortOpenFailure failure)
        : std::runtime_error(failure.systemText.toStdString()), failure_(std::move(failure))
    {
    }
    const std::optional<PortOpenFailure>& failure() const { return failure_; }

private:
    std::optional<PortOpenFailure> failure_;
};

// Raised by putString() on a closed port.
class PortNotOpenError : public std::runtime_error {
public:
    PortNotOpenError() : std::runtime_error("The serial port is not open.") {}
};

class SerialPort {
public:
    virtual ~SerialPort() = default;

    // Selects COMn for the next open; changed only while the port is closed.
    virtual void setComNumber(int n) = 0;
    virtual int comNumber() const = 0;
    // Sets the line speed; on an open port it takes effect at once.
    virtual void setBaud(int baud) = 0;
    virtual int baud() const = 0;

    virtual void open() = 0; // throws PortOpenError
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // The device the open port was opened on; empty while it is closed.
    virtual QString devicePath() const = 0;

    // Always called in this order, right after an open or a change of speed.
    virtual void flushOutBuffer() = 0;
    virtual void flushInBuffer() = 0;

    // Queues bytes for sending and returns; throws PortNotOpenError when closed.
    virtual void putString(const QByteArray& bytes) = 0;

    // Whether incoming bytes may gather for up to kGatherMs before they are
    // handed over. On while nobody waits for an answer: radio traffic that
    // streams in then wakes the program a few times a second instead of at
    // every delivery of the device. Off (the default), bytes are handed over
    // as they arrive; switching it off hands over what has gathered on the
    // next pass of the event loop, never within the call.
    virtual void setInputGathering(bool gather) = 0;
    static constexpr int kGatherMs = 100;

    // Bytes as they arrive, on the user-interface thread.
    std::function<void(const QByteArray&)> onData;
    // The first failure of an open port, once: `reason` is one line for the
    // user saying what happened to the device (removed, hung up, the
    // system's error), in the words of `texts`.
    std::function<void(const QString& reason)> onError;
    // The texts by key in the user's language, for onError's reasons; where
    // it is not set, or has no text for a key, the reason is the system's
    // own words.
    std::function<QString(const char* key)> texts;
    // The unfinished line was discarded by flushInBuffer.
    std::function<void()> onInputFlushed;
};

} // namespace vandrel::link
