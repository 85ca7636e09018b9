// Plays the window manager's part for the monitor tests, as a desktop with panels would: dock
// windows carrying _NET_WM_STRUT_PARTIAL, listed in _NET_CLIENT_LIST, and the root's
// _NET_SUPPORTED and _NET_WORKAREA. Prints "ready" once published and stays connected until killed.
// usage: deskpanels [--workarea X,Y,W,H] [--strut L,R,T,B,LS,LE,RS,RE,TS,TE,BS,BE]...
#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "x11/Atom.h"

namespace {

// Splits at commas: "0,24,1920,1056" gives four values. Empty text gives none, and an item that is
// no number makes std::stoul throw, which ends the program.
std::vector<uint32_t> Numbers(const char* text)
{
    std::vector<uint32_t> values;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');)
        values.push_back(static_cast<uint32_t>(std::stoul(item)));
    return values;
}

void Set(xcb_connection_t* c, xcb_window_t window, const char* name, xcb_atom_t type, const std::vector<uint32_t>& v)
{
    // Format 32 means the length counts 32-bit items, not bytes; an empty vector leaves the
    // property present but empty.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, Atom(c, name), type, 32, static_cast<uint32_t>(v.size()),
                        v.data());
}

}  // namespace

int main(int argc, char** argv)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "deskpanels: no X server\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    std::vector<uint32_t> workArea, docks;
    // Arguments come in pairs; a lone last one is not looked at. A wrong count of numbers is
    // treated like an unknown option.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::vector<uint32_t> values = Numbers(argv[i + 1]);
        if (std::strcmp(argv[i], "--workarea") == 0 && values.size() == 4) {
            workArea = values;
        } else if (std::strcmp(argv[i], "--strut") == 0 && values.size() == 12) {
            const xcb_window_t dock = xcb_generate_id(c);
            // The window is never mapped; it exists to carry the strut property and to be listed.
            xcb_create_window(c, XCB_COPY_FROM_PARENT, dock, screen->root, 0, 0, 1, 1, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
            Set(c, dock, "_NET_WM_STRUT_PARTIAL", XCB_ATOM_CARDINAL, values);
            docks.push_back(dock);
        } else {
            std::fprintf(stderr, "deskpanels: bad argument %s %s\n", argv[i], argv[i + 1]);
            return 2;
        }
    }
    std::vector<uint32_t> supported = {Atom(c, "_NET_CLIENT_LIST"), Atom(c, "_NET_CURRENT_DESKTOP"),
                                       Atom(c, "_NET_WM_STRUT_PARTIAL")};
    // The work area is announced and set only with --workarea, so a desktop without one can be
    // played too.
    if (!workArea.empty()) {
        supported.push_back(Atom(c, "_NET_WORKAREA"));
        Set(c, screen->root, "_NET_WORKAREA", XCB_ATOM_CARDINAL, workArea);
    }
    Set(c, screen->root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW, docks);
    Set(c, screen->root, "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL, {0});
    Set(c, screen->root, "_NET_SUPPORTED", XCB_ATOM_ATOM, supported);
    // The server handles a client's requests in order, so once this reply arrives the changes
    // above have been processed and "ready" is true.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::printf("ready\n");
    // A piped stdout is buffered, so the line would otherwise wait there.
    std::fflush(stdout);
    // Ending the process would close the connection, and the server would then destroy the dock
    // windows.
    for (;;)
        pause();
}
