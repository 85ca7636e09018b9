// Moves the pointer to a place and measures how long until a window is mapped: with a drag
// running, the move is the drag's position event over the basket, and the window is the
// target tiles'. Prints the milliseconds, or "none" when it did not map within 5 s.
//
// map_after_warp WINDOW_ID X Y
#include <poll.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

using Clock = std::chrono::steady_clock;

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fputs("usage: map_after_warp WINDOW_ID X Y\n", stderr);
        return 2;
    }
    const auto window = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fputs("map_after_warp: no X display\n", stderr);
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    xcb_warp_pointer(c, XCB_NONE, root, 0, 0, 0, 0, static_cast<int16_t>(std::atoi(argv[2])),
                     static_cast<int16_t>(std::atoi(argv[3])));
    xcb_flush(c);
    const Clock::time_point moved = Clock::now();
    const Clock::time_point end = moved + std::chrono::seconds(5);
    while (Clock::now() < end) {
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&fd, 1, 10);
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                                reinterpret_cast<xcb_map_notify_event_t*>(event)->window == window;
            std::free(event);
            if (mapped) {
                std::printf("%.1f\n", std::chrono::duration<double, std::milli>(Clock::now() - moved).count());
                return 0;
            }
        }
    }
    std::puts("none");
    return 1;
}
