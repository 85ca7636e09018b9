// Sends _NET_WM_PING client messages to a window every few milliseconds and records how long
// each answer takes: a Qt window answers on its user-interface thread, so the longest round
// trip is the longest time that thread did not answer. Runs until SIGINT or SIGTERM, waits a
// moment for late answers, then prints "longest_ms PINGS UNANSWERED"; an unanswered ping
// counts with its age.
//
// wm_ping WINDOW_ID [INTERVAL_MS]
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "x11/WmPing.h"

using Clock = std::chrono::steady_clock;

namespace {

volatile std::sig_atomic_t stopping = 0;

void OnSignal(int) { stopping = 1; }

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

    WmPing pinger(window);
    if (!pinger.Connected()) {
        std::fputs("wm_ping: no X display\n", stderr);
        return 1;
    }

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    std::map<uint32_t, Clock::time_point> waiting;
    uint32_t next = 1;
    Clock::duration longest{};
    long pings = 0;
    Clock::time_point due = Clock::now();
    Clock::time_point stopAt{};

    for (;;) {
        const Clock::time_point now = Clock::now();
        if (stopping && stopAt == Clock::time_point{})
            stopAt = now + std::chrono::milliseconds(300);
        if (stopAt != Clock::time_point{} && (now >= stopAt || waiting.empty()))
            break;
        if (!stopping && now >= due) {
            pinger.Send(next);
            waiting[next++] = now;
            ++pings;
            due = now + interval;
        }
        const auto wait = std::max<Clock::duration>(Clock::duration::zero(), due - Clock::now());
        pinger.Receive(std::chrono::ceil<std::chrono::milliseconds>(wait), [&](uint32_t serial) {
            auto it = waiting.find(serial);
            if (it != waiting.end()) {
                longest = std::max(longest, Clock::now() - it->second);
                waiting.erase(it);
            }
        });
        if (!pinger.Connected())
            break;
    }
    const Clock::time_point end = Clock::now();
    for (const auto& [seq, sent] : waiting)
        longest = std::max(longest, end - sent);
    std::printf("%.1f %ld %zu\n", Ms(longest), pings, waiting.size());
    return 0;
}
