#pragma once
// Whether a message of the window system says that devices came or went (no
// Qt here, so the Windows side builds on its own).

#include <string_view>

namespace vandrel::link::platform {

// `eventType` and `message` as a native event filter receives them. On
// Windows true for WM_DEVICECHANGE announcing an arrived or removed device or
// a changed device tree; elsewhere devices are watched through the file
// system, and this is always false.
bool isDeviceChangeMessage(std::string_view eventType, const void* message);

} // namespace vandrel::link::platform
