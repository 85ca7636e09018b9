// Sends _NET_WM_PING client messages to a window every few milliseconds and records how long
// each answer takes: a Qt window answers on its user-interface thread, so the longest round
// trip is the longest time that thread did not answer. Runs until SIGINT or SIGTERM, waits a
// moment for late answers, then prints "longest_ms PINGS UNANSWERED"; an unanswered ping
// counts with its age.
//
// wm_ping WINDOW_ID [INTERVAL_MS]
#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

using Clock = std::chrono::steady_clock;

namespace {

volatile std::sig_atomic_t stopping = 0;

void OnSignal(int) { stopping = 1; }

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: wm_ping WINDOW_ID [INTERVAL_MS]\n", stderr);
        return 2;
    }
    const auto window = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
    const auto interval = std::chrono::milliseconds(argc > 2 ? std::atoi(argv[2]) : 5);

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fputs("wm_ping: no X display\n", stderr);
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t protocols = Atom(c, "WM_PROTOCOLS");
    const xcb_atom_t ping = Atom(c, "_NET_WM_PING");
    // Qt sends its answers to the root window for the structure-notify (or redirect) selectors.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    std::map<uint32_t, Clock::time_point> waiting;
    uint32_t next = 1;
    Clock::duration longest{};
    long pings = 0;
    Clock::time_point due = Clock::now();
    Clock::time_point stopAt{};
    const int fd = xcb_get_file_descriptor(c);

    for (;;) {
        const Clock::time_point now = Clock::now();
        if (stopping && stopAt == Clock::time_point{})
            stopAt = now + std::chrono::milliseconds(300);
        if (stopAt != Clock::time_point{} && (now >= stopAt || waiting.empty()))
            break;
        if (!stopping && now >= due) {
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = window;
            event.type = protocols;
            event.data.data32[0] = ping;
            event.data.data32[1] = next;
            event.data.data32[2] = window;
            xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
            xcb_flush(c);
            waiting[next++] = now;
            ++pings;
            due = now + interval;
        }
        pollfd p{fd, POLLIN, 0};
        const auto wait = std::max<Clock::duration>(Clock::duration::zero(), due - Clock::now());
        ::poll(&p, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            if ((e->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
                auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
                if (m->type == protocols && m->data.data32[0] == ping && m->window == root) {
                    auto it = waiting.find(m->data.data32[1]);
                    if (it != waiting.end()) {
                        longest = std::max(longest, Clock::now() - it->second);
                        waiting.erase(it);
                    }
                }
            }
            std::free(e);
        }
        if (xcb_connection_has_error(c))
            break;
    }
    const Clock::time_point end = Clock::now();
    for (const auto& [seq, sent] : waiting)
        longest = std::max(longest, end - sent);
    std::printf("%.1f %ld %zu\n", Ms(longest), pings, waiting.size());
    xcb_disconnect(c);
    return 0;
}
