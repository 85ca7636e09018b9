// Sends WM_DELETE_WINDOW to a window as a window manager does for Alt+F4 or a taskbar's Close.
//
// wm_delete WINDOW_ID
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

#include "x11/Atom.h"

// Builds a single WM_PROTOCOLS client message and sends it to the given window, exiting 0 if the
// server took it, 1 if the send or the connection failed and 2 on wrong usage.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: wm_delete WINDOW_ID\n", stderr);
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fputs("wm_delete: no X display\n", stderr);
        return 1;
    }
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    // Base 0 lets strtoul take the id as decimal or as 0x hex.
    event.window = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
    event.type = Atom(c, "WM_PROTOCOLS");
    event.data.data32[0] = Atom(c, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // The checked send waits for the server's verdict, so a window id that does not exist gives
    // exit code 1.
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_send_event_checked(c, 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event)));
    const bool sent = error == nullptr;
    std::free(error);
    xcb_disconnect(c);
    return sent ? 0 : 1;
}
