/*
 * Takes chosen XDND drops away from Qt, has their data read in the background and hands the result
 * back through the event loop. A native event filter remembers what each drag offered on entering
 * a window; when the drop comes, it stores the drop and shows Qt a leave instead. The window's
 * code then claims the drop, starts a read and later answers the source. One Drops object holds
 * all this state, and it must be installed by ReadDropsOffThread before the other functions have
 * an effect. A window must also be offered before its drop arrives, or Qt handles that drop
 * itself.
 */
#include "platform/x11/DeferredDrop.h"

#include "platform/x11/DragSourceProgram.h"
#include "platform/x11/DropDataReader.h"
#include "platform/x11/InternAtoms.h"
#include "platform/x11/XdndDirectSave.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>

namespace platform {

namespace {

// Reads that end sooner than this are not announced as waiting.
constexpr auto kWaitingAfter = std::chrono::milliseconds(500);

// Copied into each request when its read starts, so a change does not affect reads already
// running.
std::chrono::milliseconds readLimit{30000};

// Null without a QGuiApplication, or when Qt does not run on X11; drops are then left to Qt.
xcb_connection_t* Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The drag's data as read: the formats it offered, the bytes of those that were read.
class ReadDragData final : public QMimeData {
public:
    ReadDragData(QStringList formats, std::map<QString, QByteArray> bytes)
        : formats_(std::move(formats)), bytes_(std::move(bytes))
    {
    }

    // Lists formats that were offered but not read as well, so a listed format may still have no
    // data.
    QStringList formats() const override { return formats_; }

protected:
    // An invalid QVariant tells Qt that there is no data for this type.
    QVariant retrieveData(const QString& mimeType, QMetaType) const override
    {
        const auto found = bytes_.find(mimeType);
        return found == bytes_.end() ? QVariant() : QVariant(found->second);
    }

private:
    QStringList formats_;
    std::map<QString, QByteArray> bytes_;
};

// A read in progress. Its address in the list serves as its identity for the callbacks, which
// std::list allows because its elements do not move when others come or go.
struct Reading {
    TakenDrop drop;
    std::string program;
    std::function<void(std::shared_ptr<QMimeData>)> done;
    std::unique_ptr<DropDataReader> reader;
    bool waitingTold = false;
};

class Drops final : public QObject, public QAbstractNativeEventFilter {
public:
    // Interns the atoms once and delegates; their order here must match the indexes used in the
    // constructor below.
    Drops(xcb_connection_t* c, DropFormatsNeeded needed, DropWaitEvents events)
        : Drops(c, std::move(needed), std::move(events),
                InternAtoms<5>(c, {"XdndEnter", "XdndLeave", "XdndDrop", "XdndFinished", "XdndActionCopy"}))
    {
    }

    Drops(xcb_connection_t* c, DropFormatsNeeded needed, DropWaitEvents events, const std::array<xcb_atom_t, 5>& atoms)
        : c_(c),
          needed_(std::move(needed)),
          events_(std::move(events)),
          enter_(atoms[0]),
          leave_(atoms[1]),
          drop_(atoms[2]),
          finished_(atoms[3]),
          copy_(atoms[4])
    {
        // The event loop is gone after this: every source still waiting hears its drop was refused.
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
            while (!readings_.empty()) {
                Reading& reading = readings_.front();
                // The reader goes first, while the Reading its callback refers to still exists.
                // The done callback is not run for these drops.
                reading.reader.reset();
                FinishDrop(reading.drop, false);
                readings_.pop_front();
            }
        });
        qGuiApp->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        // The top bit marks events sent by another client, as XDND messages are, so it is masked
        // off before the type is compared.
        if ((event->response_type & ~0x80) != XCB_CLIENT_MESSAGE)
            return false;
        auto* client = reinterpret_cast<xcb_client_message_event_t*>(event);
        if (client->type == enter_) {
            TakenDrop& entered = entered_[client->window];
            // XdndEnter carries the source window in data32[0], a flag for more than three types
            // in bit 0 of data32[1], and up to three types in data32[2] to data32[4]. The time
            // stays 0 until the drop brings it.
            entered = TakenDrop{client->window, client->data.data32[0], 0, {}, (client->data.data32[1] & 1) != 0};
            for (int i = 2; i < 5; ++i)
                if (client->data.data32[i])
                    entered.offered.push_back(client->data.data32[i]);
        } else if (client->type == drop_) {
            // The drop is taken only if the window was offered with take set and the last enter on
            // it came from the same source. Otherwise the event reaches Qt unchanged.
            const auto entered = entered_.find(client->window);
            const auto offer = taking_.find(client->window);
            if (entered == entered_.end() || offer == taking_.end() || !offer->second ||
                entered->second.source != client->data.data32[0])
                return false;
            TakenDrop drop = entered->second;
            drop.time = client->data.data32[2];
            taken_[client->window] = drop;
            // Qt ends its drag as for a leave, and never answers this drop itself.
            client->type = leave_;
            // In a leave this field is reserved and must be 0. data32[0] already holds the source
            // window in both messages.
            client->data.data32[1] = 0;
            // Checks from the event loop whether the drop was claimed, since Qt has yet to see the
            // altered event when this line runs.
            QTimer::singleShot(0, this, [this, window = client->window] { Unclaimed(window); });
        }
        // False even for a taken drop: Qt must still process the event, now a leave, to end its
        // own drag state.
        return false;
    }

    // Holds until it is changed or a drop on the window is taken.
    void Offer(std::uint32_t window, bool take) { taking_[window] = take; }

    // Gives a drop out once. The offer is cleared with it, so the next drop on this window needs a
    // new Offer.
    std::optional<TakenDrop> Take(std::uint32_t window)
    {
        const auto found = taken_.find(window);
        if (found == taken_.end())
            return std::nullopt;
        TakenDrop drop = found->second;
        taken_.erase(found);
        taking_.erase(window);
        return drop;
    }

    std::vector<CLIPFORMAT> Needed(QWidget* widget, IDataObject* offered, DWORD keyState) const
    {
        return needed_(widget, offered, keyState);
    }

    // Returns at once; done runs later from the event loop, with null if the data could not be
    // read. The prepare callback runs inside the reader's callback, before the data is handed
    // over, so it must not rely on being in the application's thread.
    void Read(const TakenDrop& drop, const QStringList& types, const QStringList& formats,
              std::function<void(const QMimeData&)> prepare, std::function<void(std::shared_ptr<QMimeData>)> done)
    {
        Reading& reading = readings_.emplace_back();
        reading.drop = drop;
        // Looked up at the start and kept, because the waiting and timed-out events name the
        // program later.
        reading.program = DragSourceProgram(drop.source);
        reading.done = std::move(done);
        Reading* key = &reading;
        DropDataRequest request;
        request.display = qgetenv("DISPLAY").toStdString();
        request.source = drop.source;
        request.time = drop.time;
        request.types = types;
        request.offered = drop.offered;
        request.moreOffered = drop.moreOffered;
        request.limit = readLimit;
        reading.reader = std::make_unique<DropDataReader>(
            std::move(request), [this, key, formats, prepare = std::move(prepare)](DropData data) {
                std::shared_ptr<QMimeData> read;
                if (data.end == DropData::End::Read) {
                    read = std::make_shared<ReadDragData>(formats, std::move(data.bytes));
                    if (prepare)
                        prepare(*read);
                    // An object can be moved only from the thread it belongs to, so this is done
                    // here, before the application's thread receives it.
                    read->moveToThread(qApp->thread());
                }
                // Queued, so that Ended runs in this object's thread and not within the reader's
                // callback: Ended destroys the reader.
                QMetaObject::invokeMethod(
                    this, [this, key, end = data.end, read] { Ended(key, end, read); }, Qt::QueuedConnection);
            });
        QTimer::singleShot(kWaitingAfter, this, [this, key] {
            // The reading may have ended by now, so key is compared with the entries still listed
            // and not dereferenced.
            for (Reading& r : readings_)
                if (&r == key && !r.waitingTold && events_.waiting) {
                    r.waitingTold = true;
                    events_.waiting(r.program);
                }
        });
    }

    // Sends XdndFinished, which ends the exchange for the source: the target window, then 1 and
    // the copy action if accepted, or 0 and no action if refused.
    void Finish(const TakenDrop& drop, bool accepted)
    {
        xcb_client_message_event_t finished{};
        finished.response_type = XCB_CLIENT_MESSAGE;
        finished.format = 32;
        finished.window = drop.source;
        finished.type = finished_;
        finished.data.data32[0] = drop.target;
        finished.data.data32[1] = accepted ? 1 : 0;
        finished.data.data32[2] = accepted ? copy_ : XCB_NONE;
        xcb_send_event(c_, 0, drop.source, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&finished));
        // Without the flush the message could stay in the connection's output buffer while the
        // source waits.
        xcb_flush(c_);
    }

    // Asks the readers to stop but leaves the entries listed; Ended removes them.
    void CancelAll()
    {
        for (Reading& reading : readings_)
            reading.reader->Cancel();
    }

    bool Waiting() const { return !readings_.empty(); }

private:
    // Does nothing if the drop was claimed in the meantime, since Take then finds no entry.
    void Unclaimed(std::uint32_t window)
    {
        // No binding took the drop Qt saw leave: the source is not kept waiting.
        if (const std::optional<TakenDrop> drop = Take(window))
            Finish(*drop, false);
    }

    void Ended(Reading* key, DropData::End end, const std::shared_ptr<QMimeData>& read)
    {
        const auto found = std::find_if(readings_.begin(), readings_.end(), [key](const Reading& r) { return &r == key; });
        // Quitting empties the list, and a call queued before that may still arrive.
        if (found == readings_.end())
            return;
        found->reader.reset();
        // Moved out and erased before any callback runs, so that callbacks see this read as over
        // and may start another. The ended event comes once no other read is left.
        Reading reading = std::move(*found);
        readings_.erase(found);
        if (readings_.empty() && events_.ended)
            events_.ended();
        // The source hears first: a message may wait for the user.
        {
            // Lives just for the call to done, so code called from there runs while this source
            // and time are marked as being handed over.
            const HandingOverXdndDrop handing({reading.drop.source, reading.drop.time});
            reading.done(read);
        }
        if (end == DropData::End::TimedOut && events_.timedOut)
            events_.timedOut(reading.program);
    }

    xcb_connection_t* c_;
    DropFormatsNeeded needed_;
    DropWaitEvents events_;
    xcb_atom_t enter_, leave_, drop_, finished_, copy_;
    std::map<std::uint32_t, TakenDrop> entered_;
    std::map<std::uint32_t, bool> taking_;
    std::map<std::uint32_t, TakenDrop> taken_;
    std::list<Reading> readings_;
};

// Null until ReadDropsOffThread succeeds; the functions below test it and fall back to doing
// nothing or answering empty.
Drops*& TheDrops()
{
    static Drops* drops = nullptr;
    return drops;
}

}  // namespace

// Does nothing without an X11 connection or when called a second time, so the first callbacks stay
// in force. The application owns the object as its parent.
void ReadDropsOffThread(DropFormatsNeeded needed, DropWaitEvents events)
{
    xcb_connection_t* c = Connection();
    if (!c || TheDrops())
        return;
    TheDrops() = new Drops(c, std::move(needed), std::move(events));
    TheDrops()->setParent(qApp);
}

void CancelDropReads()
{
    if (TheDrops())
        TheDrops()->CancelAll();
}

bool DropReadsWaiting() { return TheDrops() && TheDrops()->Waiting(); }

void SetDropReadLimit(std::chrono::milliseconds limit) { readLimit = limit; }

std::chrono::milliseconds DropReadLimit() { return readLimit; }

bool DropsReadOffThread() { return TheDrops() != nullptr; }

// An empty list also results when drops are not read this way, so it does not by itself mean that
// the widget needs nothing.
std::vector<CLIPFORMAT> DropFormatsFor(QWidget* widget, IDataObject* offered, DWORD keyState)
{
    return TheDrops() ? TheDrops()->Needed(widget, offered, keyState) : std::vector<CLIPFORMAT>{};
}

void OfferDropsOf(std::uint32_t window, bool take)
{
    if (TheDrops())
        TheDrops()->Offer(window, take);
}

std::optional<TakenDrop> TakeDrop(std::uint32_t window)
{
    return TheDrops() ? TheDrops()->Take(window) : std::nullopt;
}

// Without an installed Drops, done runs with null before this returns, whereas otherwise it runs
// later; callers must cope with both.
void ReadDrop(const TakenDrop& drop, const QStringList& types, const QStringList& formats,
              std::function<void(const QMimeData&)> prepare, std::function<void(std::shared_ptr<QMimeData>)> done)
{
    if (TheDrops())
        TheDrops()->Read(drop, types, formats, std::move(prepare), std::move(done));
    else
        done(nullptr);
}

void FinishDrop(const TakenDrop& drop, bool accepted)
{
    if (TheDrops())
        TheDrops()->Finish(drop, accepted);
}

}  // namespace platform
