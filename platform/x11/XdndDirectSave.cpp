/*
 * Asks the source of an XDND drag to save its files where the drop names, and collects its answer.
 * TheWatcher installs one native event filter, which remembers the last drag source and owns a
 * hidden requestor window. RequestDirectSave writes the destination on the source window and
 * converts the selection; the SelectionNotify and property events that follow fill the shared
 * DirectSaveAnswer. Wait blocks on that answer, so it belongs on another thread than the one
 * delivering X events. HandingOverXdndDrop overrides the remembered source for its lifetime.
 */
#include "platform/x11/XdndDirectSave.h"

#include <QAbstractNativeEventFilter>
#include <QFile>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/x11/FileUri.h"
#include "platform/x11/InternAtoms.h"

namespace platform {

namespace {

xcb_connection_t* Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

struct PropertyValue {
    xcb_atom_t type = XCB_NONE;
    QByteArray bytes;
};

// What a source may hand over: its answer and its file's name are short, the bytes of an "F"
// answer are a file held in memory.
constexpr std::uint32_t kMaxAnswerBytes = 64 << 10;

// The whole value of a property, at most maxBytes long; nothing when there is none. A longer one
// is read no further (and removed all the same when asked): tooLong tells.
std::optional<PropertyValue> ReadProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, bool remove,
                                          std::uint32_t maxBytes = kMaxAnswerBytes, bool* tooLong = nullptr)
{
    // The length counts 32-bit units, one more than the limit needs: a limit of 65536 bytes asks
    // for 16385 units, so an overlong value shows either in its length or in bytes_after.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, maxBytes / 4 + 1), nullptr);
    // GetProperty's own delete flag works just when the value was read to its end; a separate
    // request removes an overlong one too.
    if (remove)
        xcb_delete_property(c, window, property);
    if (!reply)
        return std::nullopt;
    std::optional<PropertyValue> value;
    const bool over = reply->bytes_after > 0 || static_cast<std::uint32_t>(xcb_get_property_value_length(reply)) > maxBytes;
    if (tooLong)
        *tooLong = over;
    if (reply->type != XCB_NONE && !over)
        value = PropertyValue{reply->type, QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                                                      xcb_get_property_value_length(reply))};
    std::free(reply);
    return value;
}

std::string TooLong()
{
    return "the program handed over more than " + std::to_string(kMaxDirectSaveBytes >> 20) + " MiB";
}

// Reads the XDND messages and the replies to the requests, on the user-interface thread.
class Watcher final : public QAbstractNativeEventFilter {
public:
    // The order of the names is the order in which the other constructor reads atoms[0] to
    // atoms[8]; change both together.
    explicit Watcher(xcb_connection_t* c)
        : Watcher(c, InternAtoms<9>(c, {"XdndEnter", "XdndDrop", "INCR", "DROPBASKET_DIRECT_SAVE",
                                  "DROPBASKET_DIRECT_SAVE_BYTES", "XdndDirectSave0", "text/plain", "XdndSelection",
                                  "application/octet-stream"}))
    {
    }

    Watcher(xcb_connection_t* c, const std::array<xcb_atom_t, 9>& atoms)
        : c_(c),
          enter_(atoms[0]),
          drop_(atoms[1]),
          incr_(atoms[2]),
          answerProperty_(atoms[3]),
          bytesProperty_(atoms[4]),
          directSave_(atoms[5]),
          textPlain_(atoms[6]),
          selection_(atoms[7]),
          octets_(atoms[8])
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        requestor_ = xcb_generate_id(c);
        // Property changes tell when the next piece of an answer given in pieces (INCR) is there.
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // An input-only window is enough to hold properties and receive events; it is never
        // mapped.
        xcb_create_window(c, XCB_COPY_FROM_PARENT, requestor_, screen->root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        xcb_flush(c);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // XDND messages and SelectionNotify come through SendEvent, which sets the top bit.
        const int type = event->response_type & ~0x80;
        if (type == XCB_CLIENT_MESSAGE) {
            const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
            // XdndEnter carries no timestamp, so the time stays 0 until the drop brings the one
            // its selection must be converted with.
            if (client->type == enter_)
                last_ = {client->data.data32[0], 0};
            else if (client->type == drop_)
                last_ = {client->data.data32[0], client->data.data32[2]};
        } else if (type == XCB_SELECTION_NOTIFY) {
            const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
            // The requestor is no Qt window, so its events end here; the XDND messages above go on
            // to Qt.
            if (notify->requestor == requestor_) {
                Replied(*notify);
                return true;
            }
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (change->window == requestor_) {
                if (change->state == XCB_PROPERTY_NEW_VALUE && change->atom == bytesProperty_)
                    NextPiece();
                return true;
            }
        }
        return false;
    }

    std::shared_ptr<DirectSaveAnswer> Request(const XdndSource& source, const std::string& destination,
                                              bool fetchBytes)
    {
        const std::string uri = FileUriOf(destination);
        // Direct save has the target put the destination URI in this property on the source's
        // window, and the source reads it when XdndDirectSave0 is converted. It must be there
        // before the conversion is asked for.
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, source.window, directSave_, textPlain_, 8,
                            static_cast<std::uint32_t>(uri.size()), uri.data());
        ForgetUnwaited();
        auto answer = std::make_shared<DirectSaveAnswer>();
        xcb_convert_selection(c_, requestor_, selection_, directSave_, answerProperty_, source.time);
        pending_[{answerProperty_, source.time}] = answer;
        if (fetchBytes) {
            // Marked before the answer is handed out, so Wait cannot take an F for complete while
            // its bytes are still to come.
            answer->ExpectBytes();
            xcb_convert_selection(c_, requestor_, selection_, octets_, bytesProperty_, source.time);
            pending_[{bytesProperty_, source.time}] = answer;
        }
        xcb_flush(c_);
        return answer;
    }

    XdndSource Last() const { return last_; }
    std::size_t Pending() const { return pending_.size(); }

    // Reads the same property that Request overwrites with the URI, so the name has to be asked
    // for first. What stands after the last slash is kept: docs/a.zip gives a.zip.
    QString SuggestedName(xcb_window_t window) const
    {
        const auto value = ReadProperty(c_, window, directSave_, false);
        return value ? QString::fromUtf8(value->bytes).section(u'/', -1) : QString();
    }

private:
    // A source that never answers would leave its requests here for good; nobody waits for a
    // request whose answer has been let go of.
    void ForgetUnwaited()
    {
        std::erase_if(pending_, [](const auto& entry) { return entry.second.expired(); });
    }

    void Replied(const xcb_selection_notify_event_t& notify)
    {
        ForgetUnwaited();
        // A refusal names no property, so the target tells which of the two requests it belongs
        // to.
        const xcb_atom_t asked = notify.property != XCB_NONE ? notify.property
                                 : notify.target == octets_  ? bytesProperty_
                                                             : answerProperty_;
        const auto found = pending_.find({asked, notify.time});
        if (found == pending_.end())
            return;
        const std::shared_ptr<DirectSaveAnswer> answer = found->second.lock();
        pending_.erase(found);
        // The last owner may have let go on another thread since ForgetUnwaited ran.
        if (!answer)
            return;
        std::optional<PropertyValue> value;
        bool tooLong = false;
        if (notify.property != XCB_NONE)
            value = ReadProperty(c_, requestor_, notify.property, true,
                                 asked == bytesProperty_ ? kMaxDirectSaveBytes : kMaxAnswerBytes, &tooLong);
        if (asked == bytesProperty_) {
            if (value && value->type == incr_) {
                // Deleting the INCR property (done by reading it) asks for the first piece.
                pieces_ = {answer, {}};
                xcb_flush(c_);
                return;
            }
            // A refused conversion gives empty bytes instead of leaving a waiter on F to run into
            // its timeout.
            if (tooLong)
                answer->Refuse(TooLong());
            else
                answer->SetBytes(value ? value->bytes : QByteArray());
            return;
        }
        // A status in pieces is not collected; it counts as none, like a refused, empty or
        // overlong one.
        if (value && value->type == incr_)
            value.reset();
        using Kind = DirectSaveAnswer::Kind;
        const char first = value && !value->bytes.isEmpty() ? value->bytes.at(0) : '\0';
        answer->SetAnswer(first == 'S' ? Kind::Saved : first == 'F' ? Kind::Fetch : first == 'E' ? Kind::Error : Kind::None);
    }

    // Appends the piece now in the property and asks for the next by deleting it; a piece of
    // nothing ends the answer. A whole answer is left to its SelectionNotify, and pieces for an
    // answer no one waits for any more are left alone.
    void NextPiece()
    {
        const std::shared_ptr<DirectSaveAnswer> answer = pieces_.answer.lock();
        if (!answer)
            return;
        bool tooLong = false;
        const std::optional<PropertyValue> piece =
            ReadProperty(c_, requestor_, bytesProperty_, true, kMaxDirectSaveBytes, &tooLong);
        xcb_flush(c_);
        // The limit holds for the sum, so many small pieces cannot get past it.
        if (tooLong || (piece && pieces_.bytes.size() + piece->bytes.size() > qsizetype{kMaxDirectSaveBytes})) {
            // Pieces that follow find no one waiting.
            answer->Refuse(TooLong());
            pieces_ = {};
            return;
        }
        // The property was already gone; that is no end marker, which is a property present with
        // zero bytes.
        if (!piece)
            return;
        if (!piece->bytes.isEmpty()) {
            pieces_.bytes += piece->bytes;
            return;
        }
        answer->SetBytes(std::move(pieces_.bytes));
        pieces_ = {};
    }

    struct Pieces {
        std::weak_ptr<DirectSaveAnswer> answer;
        QByteArray bytes;
    };

    xcb_connection_t* c_;
    xcb_atom_t enter_, drop_, incr_, answerProperty_, bytesProperty_, directSave_, textPlain_, selection_, octets_;
    xcb_window_t requestor_ = 0;
    XdndSource last_;
    // Keyed by reply property and drop time. The references are weak: the callers own the answers,
    // and a dropped one is cleared at the next request or reply.
    std::map<std::pair<xcb_atom_t, std::uint32_t>, std::weak_ptr<DirectSaveAnswer>> pending_;
    Pieces pieces_;  // of the bytes answer being given in pieces
};

Watcher* TheWatcher()
{
    // Made once. A first call without an X connection fixes the result at null for good, so it has
    // to come after the QGuiApplication is up.
    static Watcher* watcher = [] () -> Watcher* {
        xcb_connection_t* c = Connection();
        if (!c)
            return nullptr;
        auto* made = new Watcher(c);
        qGuiApp->installNativeEventFilter(made);
        return made;
    }();
    return watcher;
}

// Set while a HandingOverXdndDrop is alive, and then takes precedence over what the watcher saw.
std::optional<XdndSource>& HandedOver()
{
    static std::optional<XdndSource> source;
    return source;
}

}  // namespace

void WatchXdndMessages() { TheWatcher(); }

XdndSource LastXdndSource()
{
    if (HandedOver())
        return *HandedOver();
    const Watcher* watcher = TheWatcher();
    return watcher ? watcher->Last() : XdndSource{};
}

// The previous value is kept so that nested hand-overs unwind in order.
HandingOverXdndDrop::HandingOverXdndDrop(XdndSource source) : previous_(HandedOver()) { HandedOver() = source; }

HandingOverXdndDrop::~HandingOverXdndDrop() { HandedOver() = previous_; }

QString DirectSaveSuggestedName(std::uint32_t window)
{
    const Watcher* watcher = TheWatcher();
    return watcher && window ? watcher->SuggestedName(window) : QString();
}

std::shared_ptr<DirectSaveAnswer> RequestDirectSave(const XdndSource& source, const std::string& destinationPath,
                                                    bool fetchBytes)
{
    Watcher* watcher = TheWatcher();
    if (!watcher || !source.window)
        return nullptr;
    return watcher->Request(source, destinationPath, fetchBytes);
}

std::size_t PendingDirectSaveRequests()
{
    const Watcher* watcher = TheWatcher();
    return watcher ? watcher->Pending() : 0;
}

std::optional<DirectSaveAnswer::Kind> DirectSaveAnswer::Wait(std::chrono::milliseconds timeout,
                                                             const std::function<bool()>& cancelled)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(mutex_);
    while (!ReadyLocked()) {
        // cancelled runs with mutex_ held, so it must not call into this answer. Nothing signals
        // changed_ on a cancel, which is why the wait below is cut into 50 ms steps.
        if ((cancelled && cancelled()) || std::chrono::steady_clock::now() >= end)
            break;
        changed_.wait_for(lock, std::chrono::milliseconds(50));
    }
    // An F still missing its bytes when time runs out is reported as no answer.
    return ReadyLocked() ? kind_ : std::nullopt;
}

// Call with mutex_ held. Saved, Error and None are ready at once; Fetch is ready when its bytes
// are in or refused.
bool DirectSaveAnswer::ReadyLocked() const { return kind_ && (*kind_ != Kind::Fetch || !bytesPending_); }

void DirectSaveAnswer::ExpectBytes()
{
    std::lock_guard lock(mutex_);
    bytesPending_ = true;
}

QByteArray DirectSaveAnswer::Bytes()
{
    std::lock_guard lock(mutex_);
    return bytes_;
}

std::string DirectSaveAnswer::Refusal()
{
    std::lock_guard lock(mutex_);
    return refusal_;
}

// Leaves kind_ as it is: a waiter whose answer was F wakes with Fetch, empty bytes and the reason
// in Refusal.
void DirectSaveAnswer::Refuse(std::string why)
{
    {
        std::lock_guard lock(mutex_);
        refusal_ = std::move(why);
        bytes_.clear();
        bytesPending_ = false;
    }
    changed_.notify_all();
}

void DirectSaveAnswer::SetAnswer(Kind kind)
{
    {
        std::lock_guard lock(mutex_);
        kind_ = kind;
    }
    // Notified after the lock is released, so a woken waiter does not run straight into it.
    changed_.notify_all();
}

void DirectSaveAnswer::SetBytes(QByteArray bytes)
{
    {
        std::lock_guard lock(mutex_);
        bytes_ = std::move(bytes);
        bytesPending_ = false;
    }
    changed_.notify_all();
}

}  // namespace platform
