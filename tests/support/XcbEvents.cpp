/*
 * Pumps a test's X connection until it is told to stop or the connection breaks: queued events are
 * drained first, then the thread sleeps on the socket.
 */
#include "support/XcbEvents.h"

#include <poll.h>

#include <cstdlib>

void ServeSelectionSource(xcb_connection_t* c, const std::atomic<bool>& stop,
                          const std::function<void(const xcb_selection_request_event_t& request)>& onRequest,
                          const std::function<void(const xcb_property_notify_event_t& change)>& onPropertyChange)
{
    while (!stop && !xcb_connection_has_error(c)) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            // The top bit marks an event sent by another client; masked off, it cannot hide the
            // type.
            if ((event->response_type & ~0x80) == XCB_SELECTION_REQUEST)
                onRequest(*reinterpret_cast<const xcb_selection_request_event_t*>(event));
            else if ((event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY)
                onPropertyChange(*reinterpret_cast<const xcb_property_notify_event_t*>(event));
            std::free(event);
        }
        // The timeout bounds how late a stop is noticed.
        pollfd ready{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&ready, 1, 10);
    }
}
