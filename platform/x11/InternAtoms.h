#pragma once
// The atoms of names in one round trip: every request is sent before the first reply is read.
// With onlyIfExists a name the server does not know yet comes back as XCB_ATOM_NONE.
#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace platform {

template <std::size_t N>
std::array<xcb_atom_t, N> InternAtoms(xcb_connection_t* c, const std::array<const char*, N>& names,
                                      bool onlyIfExists = false)
{
    std::array<xcb_intern_atom_cookie_t, N> asked;
    for (std::size_t i = 0; i < N; ++i)
        asked[i] = xcb_intern_atom(c, onlyIfExists ? 1 : 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
    std::array<xcb_atom_t, N> atoms;
    for (std::size_t i = 0; i < N; ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, asked[i], nullptr);
        atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
    }
    return atoms;
}

// The atom of one name, in a round trip of its own.
inline xcb_atom_t InternAtom(xcb_connection_t* c, const char* name, bool onlyIfExists = false)
{
    return InternAtoms<1>(c, {name}, onlyIfExists)[0];
}

}  // namespace platform
