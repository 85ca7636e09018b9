#include "support/XcbEvents.h"

#include <poll.h>

#include <cstdlib>

void ServeXcbEvents(xcb_connection_t* c, const std::atomic<bool>& stop,
                    const std::function<void(const xcb_generic_event_t& event)>& handle)
{
    while (!stop && !xcb_connection_has_error(c)) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            handle(*event);
            std::free(event);
        }
        pollfd ready{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&ready, 1, 10);
    }
}
