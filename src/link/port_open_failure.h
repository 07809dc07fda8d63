#pragma once
// Why a serial port could not be opened, or failed while open, in words that
// tell the user what to do.

#include <QString>

#include <functional>

namespace vandrel::link {

struct PortOpenFailure {
    enum class Reason {
        NoDevice,         // no device is known for the port number
        DeviceMissing,    // the device is not there (unplugged, or never was)
        PermissionDenied, // this user may not open the device
        InUse,            // another program holds the port
        Other,            // anything else: systemText says what
    };
    Reason reason = Reason::Other;
    // The device as the user knows it (native separators).
    QString device;
    // PermissionDenied: the group that owns the device, empty when unknown.
    QString group;
    // The system's own words, shown when no better text is at hand.
    QString systemText;
};

// One line for the user, from the texts by key (IDS_210 to IDS_215); the
// system's words when the table has no text for the key.
QString describePortOpenFailure(const PortOpenFailure& failure, const std::function<QString(const char* key)>& text);

// Why an open port failed, from the failure itself and what the system says
// of the device right after it.
struct PortLoss {
    enum class Reason {
        DeviceRemoved, // the device is gone (unplugged)
        HungUp,        // the line hung up, the device still there
        Stalled,       // the device took nothing to send for a second
        Other,         // anything else: systemText says what
    };
    Reason reason = Reason::Other;
    // The device as the user knows it (native separators, "COM3" on Windows).
    QString device;
    // The system's own words for the failure.
    QString systemText;
};

// One line for the user, from the texts by key (IDS_250, IDS_252 to
// IDS_254); the system's words when the table has no text for the key.
QString describePortLoss(const PortLoss& loss, const std::function<QString(const char* key)>& text);

} // namespace vandrel::link
