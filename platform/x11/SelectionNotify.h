#pragma once

#include <xcb/xcb.h>

namespace platform {

// Tells the requestor of a selection conversion that its answer stands in PROPERTY (XCB_NONE: refused).
void NotifySelection(xcb_connection_t* c, const xcb_selection_request_event_t& request, xcb_atom_t property);

}  // namespace platform
