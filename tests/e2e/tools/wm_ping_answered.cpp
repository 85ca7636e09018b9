// Sends one _NET_WM_PING to a window and waits for its answer, as a window manager does to
// tell a window that hangs: exits 0 once it answered, 1 when it did not within SECONDS.
//
// wm_ping_answered WINDOW_ID [SECONDS]
#include <poll.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: wm_ping_answered WINDOW_ID [SECONDS]\n", stderr);
        return 2;
    }
    const auto window = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
    const auto patience = std::chrono::seconds(argc > 2 ? std::atoi(argv[2]) : 5);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fputs("wm_ping_answered: no X display\n", stderr);
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t protocols = Atom(c, "WM_PROTOCOLS");
    const xcb_atom_t ping = Atom(c, "_NET_WM_PING");
    // The answer goes to the root window, for the structure-notify selectors.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);

    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = protocols;
    event.data.data32[0] = ping;
    event.data.data32[1] = 4242;
    event.data.data32[2] = window;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(c);

    const auto end = std::chrono::steady_clock::now() + patience;
    const int fd = xcb_get_file_descriptor(c);
    while (std::chrono::steady_clock::now() < end && !xcb_connection_has_error(c)) {
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 50);
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
            const bool answer = (e->response_type & 0x7F) == XCB_CLIENT_MESSAGE && m->type == protocols &&
                                m->data.data32[0] == ping && m->data.data32[1] == 4242 && m->window == root;
            std::free(e);
            if (answer) {
                xcb_disconnect(c);
                return 0;
            }
        }
    }
    xcb_disconnect(c);
    return 1;
}
