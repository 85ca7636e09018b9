/*
 * Talks to the X server directly about a top-level window's state atoms, position and frame, and
 * keeps Qt's record of the position in step. The functions that query the server give an empty
 * result off X11. TrueWindowPosition sits in Qt's native event stream: on a reparent or map it
 * runs Correct, and on a map or configure it runs AskAgain, which requests the position stored by
 * WantAtNextMap until the asks or the placing time run out. Server values are device pixels, while
 * wanted_ and ServerFramePosition are in Qt's logical ones.
 */
#include "platform/x11/WindowManagerState.h"

#include "platform/x11/InternAtoms.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

namespace {

// How long after a map the manager's moves count as its placing of the new window.
constexpr int kPlacingMs = 2000;

// xcb replies are allocated with malloc, so the unique_ptrs need free and not delete.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

xcb_connection_t* Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

bool IsX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

xcb_window_t Root(xcb_connection_t* c)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    return screen ? screen->root : XCB_WINDOW_NONE;
}

// The property as 32-bit values, at most 1024 of them; empty when it is missing, has another type
// or the request fails.
std::vector<std::uint32_t> Cardinals(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    std::unique_ptr<xcb_get_property_reply_t, FreeReply> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1024), nullptr));
    if (!reply || reply->format != 32 || reply->type != type)
        return {};
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return {data, data + xcb_get_property_value_length(reply.get()) / 4};
}

}  // namespace

// Duplicates in existing or add collapse to one. An atom in both add and remove ends up in the
// result, since add is applied last. For example, existing {1, 2, 2, 3}, add {3, 4} and remove {2}
// give {1, 3, 4}.
std::vector<std::uint32_t> MergedStates(const std::vector<std::uint32_t>& existing,
                                        const std::vector<std::uint32_t>& add,
                                        const std::vector<std::uint32_t>& remove)
{
    std::vector<std::uint32_t> merged;
    for (std::uint32_t atom : existing)
        if (std::find(remove.begin(), remove.end(), atom) == remove.end() &&
            std::find(merged.begin(), merged.end(), atom) == merged.end())
            merged.push_back(atom);
    for (std::uint32_t atom : add)
        if (std::find(merged.begin(), merged.end(), atom) == merged.end())
            merged.push_back(atom);
    return merged;
}

void PrepareWindowStates(QWindow* window, bool noTaskBar)
{
    xcb_connection_t* c = IsX11() ? Connection() : nullptr;
    if (!c || !window)
        return;
    // winId creates the native window if there is none yet, so the property can be set before the
    // first map.
    const xcb_window_t id = static_cast<xcb_window_t>(window->winId());
    const auto [state, skipTaskbar, skipPager, above] = platform::InternAtoms<4>(
        c, {"_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_ABOVE"});
    const std::vector<std::uint32_t> skip{skipTaskbar, skipPager};
    std::vector<std::uint32_t> add{above};
    if (noTaskBar)
        add.insert(add.end(), skip.begin(), skip.end());
    // The property is replaced as a whole below, so the states already there are read and carried
    // over; without noTaskBar the two skip atoms are dropped from them.
    const std::vector<std::uint32_t> states =
        MergedStates(Cardinals(c, id, state, XCB_ATOM_ATOM), add, noTaskBar ? std::vector<std::uint32_t>{} : skip);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32, static_cast<uint32_t>(states.size()),
                        states.data());
    xcb_flush(c);
}

std::optional<QPoint> ServerClientOrigin(QWindow* window)
{
    xcb_connection_t* c = IsX11() ? Connection() : nullptr;
    if (!c || !window || !window->handle())
        return std::nullopt;
    // The window's own (0, 0) translated to the root is its client origin, whatever frames lie
    // between.
    std::unique_ptr<xcb_translate_coordinates_reply_t, FreeReply> reply(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, static_cast<xcb_window_t>(window->winId()), Root(c), 0, 0), nullptr));
    if (!reply)
        return std::nullopt;
    return QPoint(reply->dst_x, reply->dst_y);
}

QMargins ServerFrameExtents(QWindow* window)
{
    xcb_connection_t* c = IsX11() ? Connection() : nullptr;
    if (!c || !window || !window->handle())
        return {};
    const std::vector<std::uint32_t> e =
        Cardinals(c, static_cast<xcb_window_t>(window->winId()), platform::InternAtom(c, "_NET_FRAME_EXTENTS"),
                  XCB_ATOM_CARDINAL);
    // left, right, top, bottom
    if (e.size() < 4)
        return {};
    // QMargins takes left, top, right, bottom, so the middle two change places: {5, 6, 30, 4}
    // gives left 5, top 30, right 6, bottom 4.
    return QMargins(static_cast<int>(e[0]), static_cast<int>(e[2]), static_cast<int>(e[1]), static_cast<int>(e[3]));
}

namespace {

// The child of the root that holds window: the window manager's frame, or window itself.
xcb_window_t TopLevelAncestor(xcb_connection_t* c, xcb_window_t window)
{
    const xcb_window_t root = Root(c);
    // Frames can be nested, so the walk climbs parent by parent; the cap bounds the number of
    // round trips to the server.
    for (int depth = 0; depth < 32; ++depth) {
        std::unique_ptr<xcb_query_tree_reply_t, FreeReply> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        if (!tree || tree->parent == root || tree->parent == XCB_WINDOW_NONE)
            return window;
        window = tree->parent;
    }
    return window;
}

// The X server counts device pixels; Qt's window positions are scaled by the device pixel
// ratio (QT_SCALE_FACTOR and the like).
QPoint ToLogical(const QWindow* window, QPoint native)
{
    const qreal ratio = window->devicePixelRatio();
    return {qRound(native.x() / ratio), qRound(native.y() / ratio)};
}

QPoint ToNative(const QWindow* window, QPoint logical)
{
    const qreal ratio = window->devicePixelRatio();
    return {qRound(logical.x() * ratio), qRound(logical.y() * ratio)};
}

}  // namespace

std::optional<QPoint> ServerFramePosition(QWindow* window)
{
    const std::optional<QPoint> origin = ServerClientOrigin(window);
    if (!origin)
        return std::nullopt;
    // Some managers frame a window without publishing the frame's extents (i3's floating
    // border and title): the frame window itself tells where it stands.
    xcb_connection_t* c = Connection();
    const auto id = static_cast<xcb_window_t>(window->winId());
    if (const xcb_window_t frame = TopLevelAncestor(c, id); frame != id) {
        std::unique_ptr<xcb_get_geometry_reply_t, FreeReply> geometry(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, frame), nullptr));
        if (geometry)
            return ToLogical(window, QPoint(geometry->x, geometry->y));
    }
    // Not reparented, or the frame is gone: the published extents are taken off the client origin,
    // so origin (105, 130) with left 5 and top 30 gives (100, 100) before scaling.
    const QMargins extents = ServerFrameExtents(window);
    return ToLogical(window, *origin - QPoint(extents.left(), extents.top()));
}

TrueWindowPosition::TrueWindowPosition(std::function<QWindow*()> window)
    : window_(std::move(window)), placing_(std::make_unique<QTimer>())
{
    placing_->setSingleShot(true);
    // The timer belongs to this object and dies with it, so the captured this cannot dangle.
    QObject::connect(placing_.get(), &QTimer::timeout, [this] { StopAsking(); });
    if (qGuiApp)
        qGuiApp->installNativeEventFilter(this);
}

TrueWindowPosition::~TrueWindowPosition()
{
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
}

bool TrueWindowPosition::Correct()
{
    QWindow* window = window_();
    xcb_connection_t* c = IsX11() ? Connection() : nullptr;
    if (!c || !window || !window->handle() || !window->isVisible())
        return false;
    const std::optional<QPoint> origin = ServerClientOrigin(window);
    // Qt's geometry is logical and the server's origin native, so both are compared in device
    // pixels; at a ratio of 2 a believed (100, 50) matches an origin of (200, 100).
    const QRect believed(ToNative(window, window->geometry().topLeft()), window->geometry().size() * window->devicePixelRatio());
    if (!origin || *origin == believed.topLeft())
        return false;
    xcb_configure_notify_event_t event{};
    event.response_type = XCB_CONFIGURE_NOTIFY;
    event.event = event.window = static_cast<xcb_window_t>(window->winId());
    event.x = static_cast<int16_t>(origin->x());
    event.y = static_cast<int16_t>(origin->y());
    event.width = static_cast<uint16_t>(believed.width());
    event.height = static_cast<uint16_t>(believed.height());
    // The server marks the event as sent by a client, and Qt reads the coordinates of such a
    // ConfigureNotify as relative to the root.
    xcb_send_event(c, 0, event.window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    return true;
}

void TrueWindowPosition::WantAtNextMap(QPoint framePosition)
{
    wanted_ = framePosition;
    asked_ = 0;
}

void TrueWindowPosition::StopAsking()
{
    wanted_.reset();
}

void TrueWindowPosition::AskAgain(QWindow* window)
{
    // A manager may place a window only after it has mapped it; its ConfigureNotify says so.
    constexpr int kMostAsks = 3;
    if (!wanted_ || !window->isVisible())
        return;
    const std::optional<QPoint> real = ServerFramePosition(window);
    // Standing in the right place keeps wanted_, so a manager that moves the window once more
    // before the timer ends is asked again.
    if (!real || *real == *wanted_)
        return;
    // A manager that insists on its own place is left to it after three asks, or the two would
    // move the window back and forth.
    if (asked_ >= kMostAsks) {
        wanted_.reset();
        return;
    }
    ++asked_;
    // With the north-west gravity the position asked for is the frame's, as the ICCCM has it.
    xcb_connection_t* c = Connection();
    const QPoint wanted = ToNative(window, *wanted_);
    const uint32_t values[] = {static_cast<uint32_t>(wanted.x()), static_cast<uint32_t>(wanted.y())};
    xcb_configure_window(c, static_cast<xcb_window_t>(window->winId()), XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                         values);
    xcb_flush(c);
}

// Looks on and returns false on every path, so Qt still handles each event.
bool TrueWindowPosition::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    QWindow* window = window_();
    if (!window || !window->handle())
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const auto id = static_cast<xcb_window_t>(window->winId());
    // The top bit marks an event sent by a client; masked off, a manager's synthetic
    // ConfigureNotify is handled like the server's own.
    switch (event->response_type & 0x7f) {
    case XCB_REPARENT_NOTIFY:
        if (reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window == id)
            Correct();
        break;
    case XCB_MAP_NOTIFY:
        if (reinterpret_cast<const xcb_map_notify_event_t*>(event)->window == id) {
            Correct();
            AskAgain(window);
            // What the manager does later is its user's doing, not its placing.
            if (wanted_)
                placing_->start(kPlacingMs);
        }
        break;
    case XCB_CONFIGURE_NOTIFY:
        if (reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window == id)
            AskAgain(window);
        break;
    default:
        break;
    }
    return false;
}
