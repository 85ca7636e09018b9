/*
 * Builds a snapshot of the desktop for placing windows. Qt supplies the screens first; then, if Qt
 * runs on X11, the root window's size replaces the union of the screens, and the window manager's
 * hints add the work area and the struts. Hints are read only when _NET_SUPPORTED lists them, so
 * missing ones leave the Qt part usable.
 */
#include "platform/x11/DesktopLayout.h"

#include "platform/x11/InternAtoms.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

// Only sends the request; Values waits for the answer. The length counts 4-byte units, so at most
// 4096 values are read.
xcb_get_property_cookie_t AskValues(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property)
{
    return xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096);
}

std::vector<uint32_t> Values(xcb_connection_t* c, xcb_get_property_cookie_t cookie)
{
    std::unique_ptr<xcb_get_property_reply_t, FreeReply> reply(xcb_get_property_reply(c, cookie, nullptr));
    // A missing property or a window already gone ends here too, as an empty list.
    if (!reply || reply->format != 32)
        return {};
    const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 16 bytes are 4 values.
    return {data, data + xcb_get_property_value_length(reply.get()) / 4};
}

int Signed(uint32_t v) { return static_cast<int>(v); }

// A strut without the partial ranges reserves the whole edge.
std::optional<Strut> StrutOf(const std::vector<uint32_t>& partial, const std::vector<uint32_t>& plain,
                             const QRect& desktop)
{
    Strut s;
    if (partial.size() >= 12) {
        s = {Signed(partial[0]), Signed(partial[1]), Signed(partial[2]),  Signed(partial[3]),
             Signed(partial[4]), Signed(partial[5]), Signed(partial[6]),  Signed(partial[7]),
             Signed(partial[8]), Signed(partial[9]), Signed(partial[10]), Signed(partial[11])};
    } else if (plain.size() >= 4) {
        // Ranges are inclusive, hence the - 1: on a 1920 x 1080 desktop a plain strut of 0, 0, 30,
        // 0 becomes top = 30 over x 0 to 1919.
        const int w = desktop.width() - 1, h = desktop.height() - 1;
        s = {Signed(plain[0]), Signed(plain[1]), Signed(plain[2]), Signed(plain[3]), 0, h, 0, h, 0, w, 0, w};
    } else {
        return std::nullopt;
    }
    return s;
}

void ReadWindowManagerHints(xcb_connection_t* c, DesktopLayout& layout)
{
    const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!root)
        return;
    // Must be set before the struts are read, as StrutOf takes the length of a plain strut's edge
    // from it.
    layout.desktop = QRect(0, 0, root->width_in_pixels, root->height_in_pixels);

    // The names on the left must stay in the order of the strings.
    const auto [supported, workArea, currentDesktop, clientList, strutPartial, strut] =
        platform::InternAtoms<6>(c, {"_NET_SUPPORTED", "_NET_WORKAREA", "_NET_CURRENT_DESKTOP", "_NET_CLIENT_LIST",
                                     "_NET_WM_STRUT_PARTIAL", "_NET_WM_STRUT"},
                                 true);
    if (supported == XCB_ATOM_NONE)
        return;
    const std::vector<uint32_t> hints = Values(c, AskValues(c, root->root, supported));
    auto offered = [&](xcb_atom_t atom) {
        return atom != XCB_ATOM_NONE && std::find(hints.begin(), hints.end(), atom) != hints.end();
    };

    if (offered(workArea)) {
        const std::vector<uint32_t> areas = Values(c, AskValues(c, root->root, workArea));
        const std::vector<uint32_t> current = Values(c, AskValues(c, root->root, currentDesktop));
        // Four values per desktop: desktop 1 starts at index 4 and needs 8 values. Without a
        // current desktop the first is taken; a list too short leaves workArea unset.
        const std::size_t at = 4 * (current.empty() ? 0 : current[0]);
        if (at + 4 <= areas.size())
            layout.workArea = QRect(Signed(areas[at]), Signed(areas[at + 1]), Signed(areas[at + 2]),
                                    Signed(areas[at + 3]));
    }

    if (!offered(strutPartial) && !offered(strut))
        return;
    // Asked all at once, then collected, so many windows cost one round trip.
    const std::vector<uint32_t> clients = Values(c, AskValues(c, root->root, clientList));
    std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> asked;
    for (uint32_t window : clients)
        asked.emplace_back(AskValues(c, window, strutPartial), AskValues(c, window, strut));
    for (const auto& [partial, plain] : asked) {
        const std::vector<uint32_t> partialValues = Values(c, partial);
        const std::vector<uint32_t> plainValues = Values(c, plain);
        if (auto s = StrutOf(partialValues, plainValues, layout.desktop))
            layout.struts.push_back(*s);
    }
}

}  // namespace

DesktopLayout CurrentDesktopLayout()
{
    DesktopLayout layout;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (QScreen* screen : screens) {
        // The size before the push is the index this screen is about to get. With no screens at
        // all, primary stays 0 though the list is empty.
        if (screen == QGuiApplication::primaryScreen())
            layout.primary = static_cast<int>(layout.screens.size());
        layout.screens.push_back({screen->geometry(), screen->availableGeometry()});
        layout.desktop |= screen->geometry();
    }
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        if (xcb_connection_t* c = x11->connection())
            ReadWindowManagerHints(c, layout);
    return layout;
}
