// Runs under its own Xvfb server: the drag source is an X client of its own in a thread, owning
// XdndSelection and answering the reader's conversions as told.
#include "platform/x11/DropDataReader.h"
#include "platform/x11/InternAtoms.h"
#include "platform/x11/SelectionNotify.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/XcbEvents.h"

using namespace std::chrono_literals;
using platform::DropData;
using platform::DropDataReader;
using platform::DropDataRequest;

namespace {

// Bytes too many for one property, no two pieces alike, so a piece lost, doubled or out of order shows.
std::string ManyBytes()
{
    // 6 MiB, which the source below hands over in 48 pieces of kPiece bytes.
    std::string made(6 << 20, '\0');
    // i * 7 alone would repeat every 251 bytes. The second term shifts the pattern by one every
    // 65521 bytes: at i = 65521 the value is 71 instead of 70.
    for (std::size_t i = 0; i < made.size(); ++i)
        made[i] = static_cast<char>((i * 7 + i / 65521) % 251);
    return made;
}
// 128 KiB, the most that GiveNextPiece puts into the property at once.
constexpr std::size_t kPiece = 128 << 10;

// How the source treats a request: at once and whole, in pieces through INCR, whole after a delay,
// or not at all. A silent source still records that it was asked.
enum class Behaviour { Answer, AnswerInPieces, AnswerAfter300ms, Silent };

// A drag source offering types (name → bytes) on a window of its own.
class TestSource {
public:
    // Opens a connection of its own, so that the X server sees the source and the reader as two
    // clients. All setup is done before the thread starts, as the thread uses the members filled
    // here.
    TestSource(std::vector<std::pair<std::string, std::string>> offers, Behaviour behaviour)
        : offers_(std::move(offers)), behaviour_(behaviour), c_(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        // An input-only window that is never mapped is enough: it just has to own the selection
        // and carry the type list.
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        // atoms_[i] is the type of offers_[i]. Answer finds the bytes by this shared index, so the
        // order must stay the same.
        for (const auto& [name, bytes] : offers_)
            atoms_.push_back(platform::InternAtom(c_, name.c_str()));
        // The full list of types, which a reader needs when there are more than the three that
        // Request passes on.
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, platform::InternAtom(c_, "XdndTypeList"), XCB_ATOM_ATOM,
                            32, atoms_.size(), atoms_.data());
        incr_ = platform::InternAtom(c_, "INCR");
        xcb_set_selection_owner(c_, window_, platform::InternAtom(c_, "XdndSelection"), XCB_CURRENT_TIME);
        // xcb buffers requests. Without the flush the server might not know the owner yet when the
        // reader asks.
        xcb_flush(c_);
        thread_ = std::thread([this] { Serve(); });
    }
    // The thread must be joined before the connection is closed, as it works on c_ until it sees
    // stop_.
    ~TestSource()
    {
        stop_ = true;
        thread_.join();
        xcb_disconnect(c_);
    }

    // A request as the basket would make it for a drop at time.
    DropDataRequest Request(QStringList types, std::uint32_t time = XCB_CURRENT_TIME) const
    {
        DropDataRequest request;
        request.source = window_;
        request.time = time;
        request.types = std::move(types);
        // An Xdnd drag names at most three types in its enter message and leaves the others to
        // XdndTypeList. With four offers this passes three atoms and sets moreOffered.
        request.offered.assign(atoms_.begin(), atoms_.begin() + std::min<std::size_t>(atoms_.size(), 3));
        request.moreOffered = atoms_.size() > 3;
        return request;
    }

    // Called from the test's thread while the source's thread uses the same connection, which xcb
    // allows.
    std::uint32_t AtomOf(const std::string& name) const { return platform::InternAtom(c_, name.c_str()); }

    // Returns a copy made under the lock, as the source's thread may be adding to the list at that
    // moment.
    std::vector<std::uint32_t> AskedTimes()
    {
        const std::lock_guard lock(mutex_);
        return askedTimes_;
    }

private:
    // The body of the thread: requests for the selection go to Answer, property changes to
    // GiveNextPiece. Both run on this one thread, so pieces_ needs no lock.
    void Serve()
    {
        ServeSelectionSource(
            c_, stop_, [this](const xcb_selection_request_event_t& request) { Answer(request); },
            [this](const xcb_property_notify_event_t& change) { GiveNextPiece(change); });
    }

    void Answer(const xcb_selection_request_event_t& request)
    {
        {
            // The time is recorded before the behaviour is looked at, so refused and unanswered
            // requests count too. The block ends the lock before the sleep below, which would
            // otherwise hold up AskedTimes.
            const std::lock_guard lock(mutex_);
            askedTimes_.push_back(request.time);
        }
        if (behaviour_ == Behaviour::Silent)
            return;
        if (behaviour_ == Behaviour::AnswerAfter300ms)
            std::this_thread::sleep_for(300ms);
        // Points into offers_, which does not change after construction, so pieces_ may keep the
        // pointer for a whole transfer.
        const std::string* bytes = nullptr;
        for (std::size_t i = 0; i < atoms_.size(); ++i)
            if (atoms_[i] == request.target)
                bytes = &offers_[i].second;
        // A notification without a property tells the requestor that the conversion is refused.
        if (!bytes) {
            platform::NotifySelection(c_, request, XCB_NONE);
            return;
        }
        if (behaviour_ == Behaviour::AnswerInPieces) {
            // The source has to hear of property deletions on the reader's window before the
            // transfer starts, or it would miss the one that asks for the first piece. Event masks
            // are kept per client, so the reader's own choice is not disturbed.
            const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(c_, request.requestor, XCB_CW_EVENT_MASK, &events);
            const auto size = static_cast<std::uint32_t>(bytes->size());
            // The property first holds its total size under the type INCR instead of the data,
            // which tells the reader that pieces will follow.
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, request.property, incr_, 32, 1, &size);
            // Set before the notification, because the reader's first deletion can follow it at
            // once.
            pieces_ = {request.requestor, request.property, request.target, bytes, 0, true};
            platform::NotifySelection(c_, request, request.property);
            return;
        }
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, request.property, request.target, 8,
                            bytes->size(), bytes->data());
        platform::NotifySelection(c_, request, request.property);
    }

    // Each deletion by the requestor asks for the next piece; a piece of nothing ends.
    void GiveNextPiece(const xcb_property_notify_event_t& change)
    {
        // The source's own writes are reported as changes too. They have the state of a new value
        // and are passed over here, as are other windows and properties.
        if (!pieces_.giving || change.state != XCB_PROPERTY_DELETE || change.window != pieces_.requestor ||
            change.atom != pieces_.property)
            return;
        // Once everything has been given this is 0, and the write below leaves an empty property
        // as the end mark.
        const std::size_t size = std::min(kPiece, pieces_.bytes->size() - pieces_.given);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, pieces_.requestor, pieces_.property, pieces_.target, 8, size,
                            pieces_.bytes->data() + pieces_.given);
        pieces_.given += size;
        // Cleared only by the empty piece, not by the last one with data: the reader still deletes
        // that one and waits for the end. For ManyBytes this is the 49th write.
        pieces_.giving = size > 0;
        xcb_flush(c_);
    }

    // Progress of the transfer under way. There is room for one: the next request answered in
    // pieces replaces it.
    struct Pieces {
        xcb_window_t requestor = 0;
        xcb_atom_t property = 0, target = 0;
        // Borrowed from offers_, not owned.
        const std::string* bytes = nullptr;
        std::size_t given = 0;
        bool giving = false;
    };

    std::vector<std::pair<std::string, std::string>> offers_;
    Behaviour behaviour_;
    xcb_connection_t* c_;
    xcb_window_t window_ = 0;
    std::vector<xcb_atom_t> atoms_;
    xcb_atom_t incr_ = 0;
    Pieces pieces_;
    // Guards askedTimes_, which the source's thread writes and the test's thread reads.
    std::mutex mutex_;
    std::vector<std::uint32_t> askedTimes_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Reads and waits for the end, at most a generous bound.
DropData ReadAll(DropDataRequest request, const std::function<void(DropDataReader&)>& meanwhile = {})
{
    // Carries the result from the reader's callback to this thread. It is declared before the
    // reader and so outlives it. A second callback would make set_value throw, so the read has to
    // end exactly once.
    std::promise<DropData> ended;
    auto future = ended.get_future();
    DropDataReader reader(std::move(request), [&ended](DropData data) { ended.set_value(std::move(data)); });
    // Runs on the test's own thread while the read is under way; the cancel test uses it to
    // interrupt a waiting reader.
    if (meanwhile)
        meanwhile(reader);
    // After a timeout the test has failed, but Cancel is still called, since get() below waits
    // until the callback has delivered something.
    if (future.wait_for(20s) != std::future_status::ready) {
        ADD_FAILURE() << "the read did not end";
        reader.Cancel();
    }
    return future.get();
}

// Gives "<not asked>" for a type without an entry, so a test can tell it from a type that is
// present with no bytes.
std::string Bytes(const DropData& data, const char* type)
{
    const auto found = data.bytes.find(QString::fromLatin1(type));
    return found == data.bytes.end() ? "<not asked>" : found->second.toStdString();
}

}  // namespace

TEST(DropDataReader, ReadsEachTypeAskedForFromTheTypeItComesAs)
{
    // Plain text and the link are offered under other names than the ones asked for below. Five
    // offers are more than Request passes on, so image/png, the fourth, can only be found through
    // XdndTypeList.
    TestSource source({{"UTF8_STRING", "text \xc3\xa9"},
                       {"text/html", "<b>page</b>"},
                       {"text/x-moz-url", std::string("h\0t\0t\0p\0:\0/\0/\0a\0/\0\n\0T\0", 22)},
                       {"image/png", std::string("\x89PNG\0\1", 6)},
                       {"application/x-private", "not asked"}},
                      Behaviour::Answer);
    const DropData data =
        ReadAll(source.Request({"text/plain", "text/html", "text/uri-list", "image/png", "application/octet-stream"}));
    ASSERT_EQ(data.end, DropData::End::Read);
    EXPECT_EQ(Bytes(data, "text/plain"), "text \xc3\xa9");
    EXPECT_EQ(Bytes(data, "text/html"), "<b>page</b>");
    // The source sent 22 bytes, 11 characters of two bytes each: the address, a line feed and the
    // title. The address is kept and ended with \r\n, the title is dropped.
    EXPECT_EQ(Bytes(data, "text/uri-list"), "http://a/\r\n");
    EXPECT_EQ(Bytes(data, "image/png"), std::string("\x89PNG\0\1", 6));
    EXPECT_EQ(Bytes(data, "application/octet-stream"), "");  // not offered: nothing asked
    // Each of the five types asked for has an entry, including the one that was not offered.
    EXPECT_EQ(data.bytes.size(), 5u);
    // One request for each type that was offered. application/x-private is offered but was not
    // asked for, so it is not fetched.
    EXPECT_EQ(source.AskedTimes().size(), 4u);
}

TEST(DropDataReader, AsksWithTheDropsTime)
{
    TestSource source({{"UTF8_STRING", "t"}}, Behaviour::Answer);
    // A time the server has not reached: a real source checks it against its ownership.
    const DropData data = ReadAll(source.Request({"text/plain"}, 12345));
    // Exactly one request, carrying the drop's time and not the XCB_CURRENT_TIME that Request uses
    // by default.
    EXPECT_EQ(source.AskedTimes(), std::vector<std::uint32_t>{12345});
    EXPECT_EQ(data.end, DropData::End::Read);
}

TEST(DropDataReader, TakesAnAnswerGivenInPiecesWhole)
{
    const std::string many = ManyBytes();
    TestSource source({{"image/png", many}}, Behaviour::AnswerInPieces);
    const DropData data = ReadAll(source.Request({"image/png"}));
    ASSERT_EQ(data.end, DropData::End::Read);
    const std::string got = Bytes(data, "image/png");
    EXPECT_EQ(got.size(), many.size());
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of bytes; the size
    // check above gives the first hint.
    EXPECT_TRUE(got == many);
}

TEST(DropDataReader, WaitsForASlowSourceWithinTheLimit)
{
    TestSource source({{"UTF8_STRING", "late"}}, Behaviour::AnswerAfter300ms);
    DropDataRequest request = source.Request({"text/plain"});
    // Far above the source's 300 ms, yet below the 20 seconds of ReadAll, so a reader that stops
    // too early and one that hangs both fail.
    request.limit = 10s;
    const DropData data = ReadAll(request);
    EXPECT_EQ(data.end, DropData::End::Read);
    EXPECT_EQ(Bytes(data, "text/plain"), "late");
}

TEST(DropDataReader, GivesUpOnASourceThatNeverAnswersAtTheLimitKeepingNothing)
{
    TestSource source({{"UTF8_STRING", "never"}, {"text/html", "<b>x</b>"}}, Behaviour::Silent);
    DropDataRequest request = source.Request({"text/plain", "text/html"});
    request.limit = 300ms;
    const DropData data = ReadAll(request);
    EXPECT_EQ(data.end, DropData::End::TimedOut);
    // A read that ran out of time leaves no entries at all, not empty ones for the types it was
    // asked for.
    EXPECT_TRUE(data.bytes.empty());
    // It stopped at the first type: the second was never asked for.
    EXPECT_EQ(source.AskedTimes().size(), 1u);
}

TEST(DropDataReader, CancelEndsAWaitingReadKeepingNothing)
{
    TestSource source({{"UTF8_STRING", "never"}}, Behaviour::Silent);
    DropDataRequest request = source.Request({"text/plain"});
    // Longer than ReadAll waits, so the limit cannot be what ends this read in time.
    request.limit = 60s;
    // The loop waits at least 10 seconds, if need be, for the request to arrive, which leaves
    // ReadAll's own bound for the read after the cancel.
    const DropData data = ReadAll(request, [&source](DropDataReader& reader) {
        // Cancelled once the source has the request, so the read is really waiting.
        for (int i = 0; i < 2000 && source.AskedTimes().empty(); ++i)
            std::this_thread::sleep_for(5ms);
        reader.Cancel();
    });
    EXPECT_EQ(data.end, DropData::End::Cancelled);
    EXPECT_TRUE(data.bytes.empty());
}

TEST(DropDataReader, ReadsTheTypeListOfASourceOfferingMoreThanThree)
{
    // text/html is the fourth offer and so not among the three atoms in the request. The reader
    // finds it only by reading the source's list.
    TestSource source({{"a/one", "1"}, {"a/two", "2"}, {"a/three", "3"}, {"text/html", "<i>4</i>"}}, Behaviour::Answer);
    const DropData data = ReadAll(source.Request({"text/html"}));
    EXPECT_EQ(data.end, DropData::End::Read);
    EXPECT_EQ(Bytes(data, "text/html"), "<i>4</i>");
}

TEST(DropDataReader, RefusedTypeGivesNothingAndTheReadGoesOn)
{
    TestSource source({{"text/html", "<b>x</b>"}, {"UTF8_STRING", "t"}}, Behaviour::Answer);
    // The type to be refused is asked for first, so the other two are read only if the refusal
    // does not end the read.
    DropDataRequest request = source.Request({"image/png", "text/html", "text/plain"});
    // The drag named a type its source then refuses to convert.
    request.offered.push_back(source.AtomOf("image/png"));
    const DropData data = ReadAll(request);
    EXPECT_EQ(data.end, DropData::End::Read);
    // The refused type was really asked for. Without its atom in offered it would have been left
    // out, and only two requests would have come.
    EXPECT_EQ(source.AskedTimes().size(), 3u);
    EXPECT_EQ(Bytes(data, "image/png"), "");
    EXPECT_EQ(Bytes(data, "text/html"), "<b>x</b>");
    EXPECT_EQ(Bytes(data, "text/plain"), "t");
}

TEST(AsDragDataGives, ConvertsAsQtsDragDataDoes)
{
    // One conversion: the type wanted, the type the source sent it as, the bytes sent and the
    // bytes expected. std::string keeps the NULs inside them.
    struct Case {
        const char* type;
        const char* cameAs;
        std::string bytes;
        std::string gives;
    } cases[] = {
        {"text/plain", "UTF8_STRING", "caf\xc3\xa9", "caf\xc3\xa9"},
        {"text/plain", "UTF8_STRING", std::string("nul\0", 4), "nul"},
        {"text/plain", "STRING", "caf\xe9", "caf\xc3\xa9"},
        {"text/plain", "TEXT", "caf\xe9", "caf\xc3\xa9"},
        {"text/uri-list", "text/x-moz-url", "https://a.example/p\nTitle", "https://a.example/p\r\n"},
        {"text/uri-list", "text/x-moz-url", "", ""},
        {"text/uri-list", "text/uri-list", "file:///a\r\nfile:///b\r\n", "file:///a\r\nfile:///b\r\n"},
        {"image/png", "image/png", std::string("\x89PNG\0", 5), std::string("\x89PNG\0", 5)},
    };
    // STRING and TEXT are read as Latin-1, so \xe9 becomes \xc3\xa9, while UTF8_STRING passes
    // through apart from its trailing NUL. An image keeps its NUL. The link here is in single
    // bytes, unlike the two-byte form in the first test. An empty link gives nothing, not a lone
    // \r\n.
    for (const Case& c : cases)
        EXPECT_EQ(platform::AsDragDataGives(QString::fromLatin1(c.type), c.cameAs, QByteArray::fromStdString(c.bytes))
                      .toStdString(),
                  c.gives)
            << c.type << " as " << c.cameAs;
}
