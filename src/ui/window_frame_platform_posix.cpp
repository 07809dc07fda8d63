#include "ui/window_frame_platform.h"

#ifdef VANDREL_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#endif

namespace vandrel::ui::platform {

#ifdef VANDREL_XCB

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, FreeReply>;

// The atom of the window manager's property, asked of each connection once.
xcb_atom_t frameExtentsAtom(xcb_connection_t* connection)
{
    static xcb_connection_t* askedOf = nullptr;
    static xcb_atom_t atom = XCB_ATOM_NONE;
    if (askedOf != connection) {
        static const char name[] = "_NET_FRAME_EXTENTS";
        const ReplyPtr<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, std::strlen(name), name), nullptr));
        atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        askedOf = connection;
    }
    return atom;
}

} // namespace

// A window manager that follows the desktop's common rules (EWMH) tells the
// frame it puts around a window in device pixels, as four cardinals on the
// window: left, right, top, bottom.
std::optional<FrameMargins> frameInDevicePixels(std::uintptr_t handle, void* connection)
{
    auto* x = static_cast<xcb_connection_t*>(connection);
    if (x == nullptr || handle == 0 || xcb_connection_has_error(x) != 0)
        return std::nullopt;
    const xcb_atom_t atom = frameExtentsAtom(x);
    if (atom == XCB_ATOM_NONE)
        return std::nullopt;
    const ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        x, xcb_get_property(x, 0, xcb_window_t(handle), atom, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) != 4 * 4)
        return std::nullopt;
    const auto* extents = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return FrameMargins{int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3])};
}

#else

// A window system without X11 tells the frame to Qt alone.
std::optional<FrameMargins> frameInDevicePixels(std::uintptr_t, void*)
{
    return std::nullopt;
}

#endif

// Qt sizes the window.
bool setClientWidthInDevicePixels(std::uintptr_t, int)
{
    return false;
}

} // namespace vandrel::ui::platform
