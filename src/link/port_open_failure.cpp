/*
 * Turns a failed open or a lost port into one line for the user: the reason picks a text key, the
 * caller's table gives the pattern, and the device fills it. An empty pattern falls back to the
 * system's words.
 */
#include "link/port_open_failure.h"

namespace vandrel::link {

QString describePortOpenFailure(const PortOpenFailure& failure, const std::function<QString(const char* key)>& text)
{
    using Reason = PortOpenFailure::Reason;
    // This flag picks both the key and the number of arguments below, so the two stay in step:
    // IDS_211 takes device and group, IDS_212 the device alone.
    const bool withGroup = failure.reason == Reason::PermissionDenied && !failure.group.isEmpty();
    const char* key = "IDS_214";
    switch (failure.reason) {
    case Reason::NoDevice: key = "IDS_215"; break;
    case Reason::DeviceMissing: key = "IDS_210"; break;
    case Reason::PermissionDenied: key = withGroup ? "IDS_211" : "IDS_212"; break;
    case Reason::InUse: key = "IDS_213"; break;
    case Reason::Other: break;
    }
    QString pattern = text(key);
    // A translation file from before these texts has none of them.
    if (pattern.isEmpty())
        return failure.systemText;
    // One pass over the pattern, so a "%2" in a device name stays as it is.
    if (failure.reason == Reason::NoDevice)
        return pattern;
    if (withGroup)
        return pattern.arg(failure.device, failure.group);
    if (failure.reason == Reason::Other)
        return pattern.arg(failure.device, failure.systemText);
    return pattern.arg(failure.device);
}

QString describePortLoss(const PortLoss& loss, const std::function<QString(const char* key)>& text)
{
    using Reason = PortLoss::Reason;
    const char* key = "IDS_254";
    switch (loss.reason) {
    case Reason::DeviceRemoved: key = "IDS_250"; break;
    case Reason::HungUp: key = "IDS_252"; break;
    case Reason::Stalled: key = "IDS_253"; break;
    case Reason::Other: break;
    }
    // An unset text function counts as an empty table and leads to systemText; calling it would
    // throw std::bad_function_call.
    const QString pattern = text ? text(key) : QString();
    if (pattern.isEmpty())
        return loss.systemText;
    // Only the pattern for Other has a place for the system's words; the named reasons take just
    // the device.
    if (loss.reason == Reason::Other)
        return pattern.arg(loss.device, loss.systemText);
    return pattern.arg(loss.device);
}

} // namespace vandrel::link
