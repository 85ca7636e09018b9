/*
 * Reads the application's native X events ahead of Qt, to learn the latest server time and to
 * catch drag data requests dated too far beyond it. Install puts one filter on the application,
 * and an Offer fills the shared URI list while a drag runs. nativeEventFilter passes stamped times
 * to Saw and tries Answer on a request that is too far ahead; what Answer declines goes on to Qt
 * with its time rewritten.
 */
#include "app/shelf/DragRequestTime.h"

#include "platform/x11/InternAtoms.h"
#include "platform/x11/SelectionNotify.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Where an XInput 2 event of the generic kind keeps its time: after the event type and device.
constexpr std::size_t kInputEventTime = 12;

// X times are 32-bit milliseconds that wrap after about 49.7 days, so the sign of the difference
// decides: 5 is later than 0xFFFFFFF0, because the subtraction wraps to 21.
bool Later(xcb_timestamp_t a, xcb_timestamp_t b) { return static_cast<std::int32_t>(a - b) > 0; }

// The running drag's URIs; the window's thread alone starts drags and reads events.
QByteArray& Offered()
{
    static QByteArray offered;
    return offered;
}

}  // namespace

DragRequestTime::Offer::Offer(const QByteArray& uriList) { Offered() = uriList; }

DragRequestTime::Offer::~Offer() { Offered().clear(); }

void DragRequestTime::Install()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return;
    const char kInput[] = "XInputExtension";
    // Asked before the atoms, so that its answer comes in their round trip.
    const xcb_query_extension_cookie_t asked = xcb_query_extension(c, std::strlen(kInput), kInput);
    const auto [selection, uriList] = platform::InternAtoms<2>(c, {"XdndSelection", "text/uri-list"});
    const std::unique_ptr<xcb_query_extension_reply_t, decltype(&std::free)> input(
        xcb_query_extension_reply(c, asked, nullptr), &std::free);
    if (selection == XCB_NONE || uriList == XCB_NONE)
        return;
    // An opcode of 0 switches off the reading of generic events; the core events still supply
    // times.
    const std::uint8_t opcode = input && input->present ? input->major_opcode : 0;
    QCoreApplication::instance()->installNativeEventFilter(new DragRequestTime(c, selection, uriList, opcode));
}

bool DragRequestTime::Answer(const xcb_selection_request_event_t& request)
{
    if (!c_ || Offered().isEmpty() || request.target != uriList_)
        return false;
    // Old-style requestors name no property: the target's name is then the property.
    const xcb_atom_t property = request.property != XCB_NONE ? request.property : request.target;
    // The property is written before the notice goes out, since the requestor may read it as soon
    // as it is notified.
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, property, uriList_, 8,
                        static_cast<std::uint32_t>(Offered().size()), Offered().constData());
    platform::NotifySelection(c_, request, property);
    return true;
}

void DragRequestTime::Saw(xcb_timestamp_t time)
{
    // XCB_CURRENT_TIME is zero and no real stamp; in latest_ it means that none has been seen yet.
    // Older times are passed over, so latest_ only moves forward.
    if (time != XCB_CURRENT_TIME && (latest_ == XCB_CURRENT_TIME || Later(time, latest_)))
        latest_ = time;
}

bool DragRequestTime::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit only marks an event sent by another client, so it is masked off to get the type.
    switch (event->response_type & 0x7f) {
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
    case XCB_MOTION_NOTIFY:
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY:
        // The seven core input events above keep their time at the same place, so one cast serves
        // them all.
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
        // With latest_ at 1,000,000 a request dated 1,060,000 passes untouched and one dated
        // 1,060,001 is caught. Until a first stamp has been seen there is nothing to compare with,
        // and requests pass as they are.
        if (request->selection == xdndSelection_ && request->time != XCB_CURRENT_TIME &&
            latest_ != XCB_CURRENT_TIME && Later(request->time, latest_ + kLead)) {
            if (Answer(*request))
                return true;
            // Qt reads this same event structure after the filter, so changing it in place is
            // enough.
            request->time = latest_;
        }
        break;
    }
    default:
        break;
    }
    return false;
}
