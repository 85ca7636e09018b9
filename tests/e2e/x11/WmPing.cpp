/*
 * Keeps one X connection for pinging a window: the constructor looks up the atoms and selects root
 * events, Send posts a ping, and Receive picks answers out of the event queue. Answers are told
 * apart only by the serial the caller gave Send. If connecting fails, the root and atoms stay at
 * none.
 */
#include "x11/WmPing.h"

#include <poll.h>

#include <cstdlib>

#include "x11/Atom.h"

WmPing::WmPing(xcb_window_t window) : connection_(xcb_connect(nullptr, nullptr)), window_(window)
{
    if (!Connected())
        return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    protocols_ = Atom(connection_, "WM_PROTOCOLS");
    ping_ = Atom(connection_, "_NET_WM_PING");
    // Qt sends its answers to the root window for the structure-notify (or redirect) selectors.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
}

// xcb_connect returns an object even on failure, so it is released unconditionally.
WmPing::~WmPing() { xcb_disconnect(connection_); }

bool WmPing::Connected() const { return !xcb_connection_has_error(connection_); }

void WmPing::Send(uint32_t serial)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window_;
    event.type = protocols_;
    event.data.data32[0] = ping_;
    event.data.data32[1] = serial;
    event.data.data32[2] = window_;
    xcb_send_event(connection_, 0, window_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(connection_);
}

void WmPing::Receive(std::chrono::milliseconds wait, const std::function<void(uint32_t serial)>& answered)
{
    // This only bounds the wait; the loop then drains the queue, so one call may report several
    // answers or none.
    pollfd p{xcb_get_file_descriptor(connection_), POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(wait.count()));
    while (xcb_generic_event_t* e = xcb_poll_for_event(connection_)) {
        const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
        // The mask drops the top bit, which marks events sent by another client. An answer is the
        // ping returned with its window changed to the root.
        if ((e->response_type & 0x7F) == XCB_CLIENT_MESSAGE && m->type == protocols_ && m->data.data32[0] == ping_ &&
            m->window == root_)
            answered(m->data.data32[1]);
        std::free(e);
    }
}
