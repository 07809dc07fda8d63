#pragma once
// Why a serial port could not be opened, in words that tell the user what to do.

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

} // namespace vandrel::link
