/*
 * Answers false whatever the message; neither argument is looked at.
 */
#include "link/device_change_platform.h"

namespace vandrel::link::platform {

bool isDeviceChangeMessage(std::string_view, const void*)
{
    return false;
}

} // namespace vandrel::link::platform
