#pragma once
// The event loop of a test's own X client on a thread of its own: the X server's events reach it
// as they come, and a stop is seen within a few milliseconds.
#include <xcb/xcb.h>

#include <atomic>
#include <functional>

void ServeXcbEvents(xcb_connection_t* c, const std::atomic<bool>& stop,
                    const std::function<void(const xcb_generic_event_t& event)>& handle);
