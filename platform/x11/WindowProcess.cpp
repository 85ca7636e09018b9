#include "platform/x11/WindowProcess.h"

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
    constexpr char kName[] = "_NET_WM_PID";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof kName - 1, kName), nullptr);
    if (!atom || atom->atom == XCB_NONE) {
        std::free(atom);
        return std::nullopt;
    }
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    std::free(atom);
    std::optional<int> pid;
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
