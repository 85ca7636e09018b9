/*
 * Fetches a drop's data from the drag's source over a private X connection on a private thread.
 * The reader's thread runs one Read, which opens the connection, finds out the offered types and
 * converts the wanted ones one after another, then passes the result to done. Convert waits in
 * NextEvent, which watches the deadline and the cancel flag, and collects answers with
 * TakeProperty. AsDragDataGives finally turns the bytes into the form Qt's drag data would have.
 */
#include "platform/x11/DropDataReader.h"

#include "platform/winapi/ClipboardBlocks.h"
#include "platform/x11/InternAtoms.h"

#include <QUrl>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kPieceBytes = 4 << 20;  // read per request, so no reply grows past it
// Upper bound on one wait in NextEvent, and so on how long a cancel goes unnoticed there.
constexpr auto kCancelCheck = std::chrono::milliseconds(50);

// The source's types a name of Qt's drag data is read from, in Qt's order of preference.
std::vector<std::string> CameAsCandidates(const QString& type)
{
    if (type == u"text/plain")
        return {"UTF8_STRING", "STRING", "TEXT", "text/plain"};
    if (type == u"text/uri-list")
        return {"text/uri-list", "text/x-moz-url"};
    return {type.toStdString()};
}

// One read, used for a single Run. It keeps references to the request and the cancel flag, so both
// must outlive it.
class Read {
public:
    Read(const DropDataRequest& request, const std::atomic<bool>& cancelled)
        : request_(request), cancelled_(cancelled), deadline_(Clock::now() + request.limit)
    {
    }

    ~Read()
    {
        // xcb_connect returns an object even when it fails, and that one has to be released as
        // well.
        if (c_)
            xcb_disconnect(c_);
    }

    DropData Run()
    {
        c_ = xcb_connect(request_.display.empty() ? nullptr : request_.display.c_str(), nullptr);
        if (xcb_connection_has_error(c_))
            return {};
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        // Property changes tell when the next piece of an answer given in pieces is there.
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        selection_ = InternAtom(c_, "XdndSelection");
        incr_ = InternAtom(c_, "INCR");
        property_ = InternAtom(c_, "DROPBASKET_DROP_DATA");

        // offered and offeredNames run in parallel: the position of a name gives its atom. NameOf
        // returns an empty string on failure, which keeps the positions aligned.
        const std::vector<xcb_atom_t> offered = Offered();
        std::vector<std::string> offeredNames;
        for (const xcb_atom_t atom : offered)
            offeredNames.push_back(NameOf(atom));

        DropData data;
        for (const QString& type : request_.types) {
            // Creates the entry at once, so a type the source does not offer is still present,
            // with empty bytes.
            QByteArray& bytes = data.bytes[type];
            for (const std::string& candidate : CameAsCandidates(type)) {
                const auto found = std::find(offeredNames.begin(), offeredNames.end(), candidate);
                if (found == offeredNames.end())
                    continue;
                // Only the first offered candidate is asked for. If the source refuses it, the
                // type stays empty and no later candidate is tried.
                std::optional<QByteArray> got = Convert(offered[static_cast<std::size_t>(found - offeredNames.begin())]);
                // All or nothing: types already read are dropped when the read ends early.
                if (!got)
                    return DropData{end_, {}};
                bytes = AsDragDataGives(type, candidate, std::move(*got));
                break;
            }
        }
        data.end = DropData::End::Read;
        return data;
    }

private:
    std::string NameOf(xcb_atom_t atom)
    {
        xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(c_, xcb_get_atom_name(c_, atom), nullptr);
        if (!reply)
            return {};
        std::string name(xcb_get_atom_name_name(reply), static_cast<std::size_t>(xcb_get_atom_name_name_length(reply)));
        std::free(reply);
        return name;
    }

    std::vector<xcb_atom_t> Offered()
    {
        // The types from XdndEnter also serve as the fallback when XdndTypeList cannot be read.
        std::vector<xcb_atom_t> offered(request_.offered.begin(), request_.offered.end());
        if (!request_.moreOffered)
            return offered;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, request_.source, InternAtom(c_, "XdndTypeList"), XCB_ATOM_ATOM, 0, 0x10000), nullptr);
        if (reply && reply->format == 32) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            offered.assign(atoms, atoms + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return offered;
    }

    // The next event; nullptr when the time is up, the read was cancelled or the connection broke
    // (end_ tells which).
    xcb_generic_event_t* NextEvent()
    {
        for (;;) {
            // Queue first, then the socket: xcb may have stored events while waiting for a reply,
            // and poll would not report those. The caller frees the event.
            if (xcb_generic_event_t* event = xcb_poll_for_event(c_))
                return event;
            if (xcb_connection_has_error(c_)) {
                end_ = DropData::End::Failed;
                return nullptr;
            }
            if (cancelled_) {
                end_ = DropData::End::Cancelled;
                return nullptr;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
            if (left.count() <= 0) {
                end_ = DropData::End::TimedOut;
                return nullptr;
            }
            pollfd ready{xcb_get_file_descriptor(c_), POLLIN, 0};
            // With 120 ms left it waits at most 50, so cancelled_ is looked at again long before a
            // distant deadline.
            poll(&ready, 1, static_cast<int>(std::min(left, kCancelCheck).count()));
        }
    }

    struct Value {
        xcb_atom_t type = XCB_NONE;
        QByteArray bytes;
    };

    // The property's whole value, then removed; nothing when it has none.
    std::optional<Value> TakeProperty()
    {
        Value value;
        std::uint32_t offset = 0;
        for (;;) {
            // Offset and length count 4-byte units. A 10 MiB value takes three requests, at 0, 4
            // and 8 MiB; each piece but the last is a multiple of 4 bytes, so the division is
            // exact.
            xcb_get_property_reply_t* reply = xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, offset / 4, kPieceBytes / 4),
                nullptr);
            // An existing property of zero length passes this test and yields an empty Value,
            // which Convert needs to see the end of an answer in pieces.
            if (!reply || reply->type == XCB_NONE) {
                std::free(reply);
                return std::nullopt;
            }
            value.type = reply->type;
            const int length = xcb_get_property_value_length(reply);
            value.bytes.append(static_cast<const char*>(xcb_get_property_value(reply)), length);
            offset += static_cast<std::uint32_t>(length);
            const bool more = reply->bytes_after > 0;
            std::free(reply);
            if (!more)
                break;
        }
        // Deleted only after the last piece is read. In an INCR transfer this also tells the
        // source to write the next piece, so it must be flushed out.
        xcb_delete_property(c_, window_, property_);
        xcb_flush(c_);
        return value;
    }

    // The source's bytes of one type: empty when it refuses that type; nothing when the read ended
    // before they came.
    std::optional<QByteArray> Convert(xcb_atom_t target)
    {
        xcb_convert_selection(c_, window_, selection_, target, property_, request_.time);
        // xcb buffers requests; without the flush the source would not be asked while we wait.
        xcb_flush(c_);
        xcb_atom_t answered = XCB_NONE;
        for (;;) {
            xcb_generic_event_t* event = NextEvent();
            if (!event)
                return std::nullopt;
            bool done = false;
            // The top bit marks events sent by another client, as a selection's answer is, so it
            // is masked off. Other events are dropped here, including the property change from
            // storing the answer.
            if ((event->response_type & ~0x80) == XCB_SELECTION_NOTIFY) {
                const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
                // An answer for another target is not taken for this one.
                if (notify->requestor == window_ && notify->target == target) {
                    answered = notify->property;
                    done = true;
                }
            }
            std::free(event);
            if (done)
                break;
        }
        if (answered == XCB_NONE)
            return QByteArray();
        std::optional<Value> value = TakeProperty();
        if (!value)
            return QByteArray();
        if (value->type != incr_)
            return std::move(value->bytes);
        // In pieces: removing the property asked for the first; a piece of nothing is the end.
        QByteArray whole;
        for (;;) {
            xcb_generic_event_t* event = NextEvent();
            if (!event)
                return std::nullopt;
            bool newPiece = false;
            if ((event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY) {
                const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                // Our own deletions raise this event too, with another state; only a new value is
                // a piece.
                newPiece = notify->window == window_ && notify->atom == property_ &&
                           notify->state == XCB_PROPERTY_NEW_VALUE;
            }
            std::free(event);
            if (!newPiece)
                continue;
            std::optional<Value> piece = TakeProperty();
            if (!piece || piece->bytes.isEmpty())
                return whole;
            whole += piece->bytes;
        }
    }

    const DropDataRequest& request_;
    const std::atomic<bool>& cancelled_;
    // Fixed at construction, so the limit covers all types together and does not restart with each
    // piece.
    const Clock::time_point deadline_;
    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = 0;
    xcb_atom_t selection_ = XCB_NONE, incr_ = XCB_NONE, property_ = XCB_NONE;
    DropData::End end_ = DropData::End::Failed;
};

}  // namespace

QByteArray AsDragDataGives(const QString& type, const std::string& cameAs, QByteArray bytes)
{
    if (type == u"text/plain") {
        // One closing NUL is dropped, as some sources send C strings.
        if (bytes.endsWith('\0'))
            bytes.chop(1);
        // These are taken as Latin-1: byte E9 becomes C3 A9 in UTF-8. The other candidates pass
        // unchanged.
        if (cameAs == "STRING" || cameAs == "TEXT")
            return QString::fromLatin1(bytes).toUtf8();
        return bytes;
    }
    // A Mozilla link is its address, a line break, then its title: only the address is a URI.
    if (type == u"text/uri-list" && cameAs == "text/x-moz-url") {
        const QString first = DecodeMimeText(bytes).section(QLatin1Char('\n'), 0, 0).trimmed();
        const QUrl url(first);
        return url.isValid() && !first.isEmpty() ? url.toEncoded() + "\r\n" : QByteArray();
    }
    return bytes;
}

// The Read temporary lives until done returns, so its connection closes only after that. The
// thread uses cancelled_, which must stay declared before thread_ to be ready when it starts.
DropDataReader::DropDataReader(DropDataRequest request, std::function<void(DropData)> done)
    : thread_([this, request = std::move(request), done = std::move(done)] { done(Read(request, cancelled_).Run()); })
{
}

DropDataReader::~DropDataReader()
{
    // Without the cancel, join could last until the time limit. join also waits for done, so done
    // must not destroy the reader.
    Cancel();
    thread_.join();
}

}  // namespace platform
