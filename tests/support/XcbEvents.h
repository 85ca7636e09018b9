#pragma once
// The event loop of a test's own selection owner on a thread of its own: each request for its
// selection and each change of a property it watches reach it as they come, and a stop is seen
// within a few milliseconds.
#include <xcb/xcb.h>

#include <atomic>
#include <functional>

void ServeSelectionSource(xcb_connection_t* c, const std::atomic<bool>& stop,
                          const std::function<void(const xcb_selection_request_event_t& request)>& onRequest,
                          const std::function<void(const xcb_property_notify_event_t& change)>& onPropertyChange);
