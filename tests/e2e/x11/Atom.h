#pragma once
// The X atom of a name, interned when missing; XCB_ATOM_NONE when the server does not answer.
#include <xcb/xcb.h>

xcb_atom_t Atom(xcb_connection_t* c, const char* name);
