/*
 * Asks a drag's window for its class and process id, and returns the class or, failing that, the
 * process name from /proc. Both requests go out before either reply is awaited. Whatever cannot be
 * read simply leaves its part empty.
 */
#include "platform/x11/DragSourceProgram.h"

#include "platform/x11/InternAtoms.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include <QGuiApplication>

namespace platform {

namespace {

xcb_connection_t* Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Both properties asked at once: one round trip for the two.
struct Replies {
    std::string wmClass;
    std::uint32_t pid = 0;
};

}  // namespace

std::string DragSourceProgram(std::uint32_t window)
{
    xcb_connection_t* c = Connection();
    if (!c || window == 0)
        return {};
    // May be none when nobody has used the name yet; the pid is then ignored below, but its reply
    // is still collected.
    const xcb_atom_t pidAtom = InternAtom(c, "_NET_WM_PID", true);
    const auto classCookie = xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
    const auto pidCookie = xcb_get_property(c, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1);
    Replies replies;
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(c, classCookie, nullptr)) {
        // "instance\0class\0": the class names the program.
        const auto* value = static_cast<const char*>(xcb_get_property_value(reply));
        const std::string both(value, static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        const std::size_t split = both.find('\0');
        // For "xterm\0XTerm\0" split is 5 and the second NUL is at 11, so 11 - 5 - 1 = 5
        // characters are taken. Without a second NUL the count is huge and substr stops at the
        // end.
        if (split != std::string::npos)
            replies.wmClass = both.substr(split + 1, both.find('\0', split + 1) - split - 1);
        std::free(reply);
    }
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(c, pidCookie, nullptr)) {
        if (pidAtom != XCB_NONE && xcb_get_property_value_length(reply) == 4)
            replies.pid = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        std::free(reply);
    }
    if (!replies.wmClass.empty())
        return replies.wmClass;
    std::string name;
    if (replies.pid != 0)
        std::getline(std::ifstream("/proc/" + std::to_string(replies.pid) + "/comm"), name);
    return name;
}

}  // namespace platform
