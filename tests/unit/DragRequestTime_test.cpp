// A drop target's request for the drag's data dated far beyond every time the server stamped is
// dated at the latest stamped time before Qt takes its time as the application's.
#include "app/shelf/DragRequestTime.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <cstring>
#include <vector>

namespace {

constexpr xcb_atom_t kXdndSelection = 400;
constexpr xcb_atom_t kClipboard = 401;
constexpr xcb_atom_t kUriList = 402;
// Goes both to the filter's constructor and into the generic events, so the filter can tell input
// events from those of another extension. One case uses kInput + 1, which must still fit in eight
// bits.
constexpr std::uint8_t kInput = 131;
const QByteArray kType = "xcb_generic_event_t";

// One event as the X connection hands it over: 32 bytes and the full sequence number.
struct Event {
    // The builders cast these bytes to xcb structs with 32-bit fields, hence the alignment. Zero
    // filling leaves every field a builder does not set at 0.
    alignas(4) unsigned char bytes[36] = {};
};

Event Motion(xcb_timestamp_t time)
{
    Event e;
    auto* motion = reinterpret_cast<xcb_motion_notify_event_t*>(e.bytes);
    motion->response_type = XCB_MOTION_NOTIFY;
    motion->time = time;
    return e;
}

Event InputMotion(std::uint8_t extension, xcb_timestamp_t time)
{
    Event e;
    auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(e.bytes);
    generic->response_type = XCB_GE_GENERIC;
    generic->extension = extension;
    generic->event_type = 6;  // XI_Motion
    // The generic struct has no time field. In an XInput2 device event the time follows the 16-bit
    // device id at bytes 10 and 11, so it is copied in at byte 12.
    std::memcpy(e.bytes + 12, &time, sizeof time);
    return e;
}

Event Request(xcb_atom_t selection, xcb_timestamp_t time)
{
    Event e;
    auto* request = reinterpret_cast<xcb_selection_request_event_t*>(e.bytes);
    request->response_type = XCB_SELECTION_REQUEST;
    request->selection = selection;
    request->time = time;
    return e;
}

// The events in before are fed in order, then a request for selection dated asked; passedOn is the
// time the request must carry afterwards.
struct RequestCase {
    const char* name;
    std::vector<Event> before;
    xcb_atom_t selection;
    xcb_timestamp_t asked;
    xcb_timestamp_t passedOn;
};

class RequestTimes : public ::testing::TestWithParam<RequestCase> {};

TEST_P(RequestTimes, AreLeftOrDatedAtTheLatestStampedTime)
{
    // Built anew for each case, so no stamped time carries over from one to the next.
    DragRequestTime filter(nullptr, kXdndSelection, kUriList, kInput);
    for (Event e : GetParam().before)
        EXPECT_FALSE(filter.nativeEventFilter(kType, e.bytes, nullptr));
    Event request = Request(GetParam().selection, GetParam().asked);
    // False lets the event go on to Qt, so a corrected time has to be written into these same
    // bytes.
    EXPECT_FALSE(filter.nativeEventFilter(kType, request.bytes, nullptr));
    EXPECT_EQ(reinterpret_cast<xcb_selection_request_event_t*>(request.bytes)->time, GetParam().passedOn);
}

// pcmanfm's request time: the Unix time in seconds, while the server counts milliseconds since it
// started.
constexpr xcb_timestamp_t kUnixSeconds = 1798770442;
// kUnixSeconds is 1785651507 ahead of this, less than 2^31, so it counts as later even in a signed
// 32-bit comparison that allows for wrapping.
constexpr xcb_timestamp_t kNow = 13118935;

// The lead is inclusive: kNow + kLead stays, one more becomes kNow. In the wrap case 0x100 is
// 0x200, or 512 ms, after 0xffffff00 modulo 2^32, so it must stay although it is numerically
// smaller. In the_latest_time_counts the older motion arrives last; measured from it the request
// would be 101000 ms ahead instead of 1000.
INSTANTIATE_TEST_SUITE_P(Cases, RequestTimes,
    ::testing::Values(
        RequestCase{"unix_seconds_after_core_motion", {Motion(kNow)}, kXdndSelection, kUnixSeconds, kNow},
        RequestCase{"unix_seconds_after_input_motion", {InputMotion(kInput, kNow)}, kXdndSelection, kUnixSeconds, kNow},
        RequestCase{"the_drop_time", {Motion(kNow)}, kXdndSelection, kNow - 5, kNow - 5},
        RequestCase{"a_little_ahead", {Motion(kNow)}, kXdndSelection, kNow + DragRequestTime::kLead, kNow + DragRequestTime::kLead},
        RequestCase{"just_past_the_lead", {Motion(kNow)}, kXdndSelection, kNow + DragRequestTime::kLead + 1, kNow},
        RequestCase{"the_latest_time_counts", {Motion(kNow), Motion(kNow - 100000)}, kXdndSelection,
                    kNow + 1000, kNow + 1000},
        RequestCase{"across_the_wrap", {Motion(0xffffff00u)}, kXdndSelection, 0x100u, 0x100u},
        RequestCase{"another_extension_says_nothing", {Motion(kNow), InputMotion(kInput + 1, kUnixSeconds)},
                    kXdndSelection, kUnixSeconds, kNow},
        RequestCase{"the_clipboard_is_left_alone", {Motion(kNow)}, kClipboard, kUnixSeconds, kUnixSeconds},
        RequestCase{"nothing_stamped_yet", {}, kXdndSelection, kUnixSeconds, kUnixSeconds},
        RequestCase{"current_time_stays", {Motion(kNow)}, kXdndSelection, XCB_CURRENT_TIME, XCB_CURRENT_TIME}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
