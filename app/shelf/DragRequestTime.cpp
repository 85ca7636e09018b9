#include "app/shelf/DragRequestTime.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Where an XInput 2 event of the generic kind keeps its time: after the event type and device.
constexpr std::size_t kInputEventTime = 12;

bool Later(xcb_timestamp_t a, xcb_timestamp_t b) { return static_cast<std::int32_t>(a - b) > 0; }

}  // namespace

void DragRequestTime::Install()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return;
    const auto atom = xcb_intern_atom(c, 0, std::strlen("XdndSelection"), "XdndSelection");
    const char kInput[] = "XInputExtension";
    const auto input = xcb_query_extension(c, std::strlen(kInput), kInput);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atomReply(
        xcb_intern_atom_reply(c, atom, nullptr), &std::free);
    const std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> inputReply(
        xcb_query_extension_reply(c, input, nullptr), &std::free);
    if (!atomReply)
        return;
    const std::uint8_t opcode = inputReply && inputReply->present ? inputReply->major_opcode : 0;
    QCoreApplication::instance()->installNativeEventFilter(new DragRequestTime(atomReply->atom, opcode));
}

void DragRequestTime::Saw(xcb_timestamp_t time)
{
    if (time != XCB_CURRENT_TIME && (latest_ == XCB_CURRENT_TIME || Later(time, latest_)))
        latest_ = time;
}

bool DragRequestTime::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
    case XCB_MOTION_NOTIFY:
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY:
        Saw(reinterpret_cast<xcb_motion_notify_event_t*>(event)->time);
        break;
    case XCB_PROPERTY_NOTIFY:
        Saw(reinterpret_cast<xcb_property_notify_event_t*>(event)->time);
        break;
    case XCB_GE_GENERIC: {
        const auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
        if (inputExtension_ && generic->extension == inputExtension_) {
            xcb_timestamp_t time;
            std::memcpy(&time, reinterpret_cast<const char*>(event) + kInputEventTime, sizeof time);
            Saw(time);
        }
        break;
    }
    case XCB_SELECTION_REQUEST: {
        auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
        if (request->selection == xdndSelection_ && request->time != XCB_CURRENT_TIME &&
            latest_ != XCB_CURRENT_TIME && Later(request->time, latest_ + kLead))
            request->time = latest_;
        break;
    }
    default:
        break;
    }
    return false;
}
