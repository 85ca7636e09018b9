/*
 * Reads the process id a window states in _NET_WM_PID, or gives nothing when the window, the X
 * connection or a usable value is missing.
 */
#include "platform/x11/WindowProcess.h"

#include "platform/x11/InternAtoms.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace platform {

std::optional<int> WindowProcess(std::uint32_t window)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c || !window)
        return std::nullopt;
    const xcb_atom_t atom = InternAtom(c, "_NET_WM_PID", true);
    if (atom == XCB_ATOM_NONE)
        return std::nullopt;
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    std::optional<int> pid;
    // One 32-bit value is 4 bytes; a property of another type comes back with no value bytes and
    // is passed over, as is a failed request.
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4) {
        std::uint32_t value;
        std::memcpy(&value, xcb_get_property_value(reply), sizeof value);
        if (value > 0)
            pid = static_cast<int>(value);
    }
    std::free(reply);
    return pid;
}

}  // namespace platform
