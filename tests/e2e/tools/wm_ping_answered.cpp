// Sends one _NET_WM_PING to a window and waits for its answer, as a window manager does to
// tell a window that hangs: exits 0 once it answered, 1 when it did not within SECONDS.
//
// wm_ping_answered WINDOW_ID [SECONDS]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "x11/WmPing.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: wm_ping_answered WINDOW_ID [SECONDS]\n", stderr);
        return 2;
    }
    const auto window = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
    const auto patience = std::chrono::seconds(argc > 2 ? std::atoi(argv[2]) : 5);
    WmPing pinger(window);
    if (!pinger.Connected()) {
        std::fputs("wm_ping_answered: no X display\n", stderr);
        return 2;
    }
    constexpr uint32_t serial = 4242;
    pinger.Send(serial);
    bool answered = false;
    const auto end = std::chrono::steady_clock::now() + patience;
    while (!answered && std::chrono::steady_clock::now() < end && pinger.Connected())
        pinger.Receive(std::chrono::milliseconds(50), [&](uint32_t heard) { answered = answered || heard == serial; });
    return answered ? 0 : 1;
}
