#pragma once
// Drops whose data is read off the window's thread. Qt would read each type at the drop on the
// window's thread and tell the source the drop is done as soon as the drop handler returns; so
// the XdndDrop message to one of our windows is taken from Qt (which sees the drag leave instead),
// the types the drop will use are read by a DropDataReader, and only then is the drop handed to
// the drop target and XdndFinished sent.
#include "platform/winapi/ComTypes.h"

#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMimeData;
class QWidget;

namespace platform {

// Which formats a drop onto widget will read, judged from the formats the drag offers.
using DropFormatsNeeded = std::function<std::vector<CLIPFORMAT>(QWidget* widget, IDataObject* offered, DWORD keyState)>;

struct DropWaitEvents {
    // The source has kept a drop waiting for a while; program names it (empty when unknown).
    std::function<void(const std::string& program)> waiting;
    // No drop waits any more.
    std::function<void()> ended;
    // The source did not hand over the data in time; nothing of the drop is kept.
    std::function<void(const std::string& program)> timedOut;
};

// From now on drops are read off the window's thread (nothing without an xcb connection).
void ReadDropsOffThread(DropFormatsNeeded needed, DropWaitEvents events);
// Every drop being read ends unsaved; each source hears its drop was not accepted.
void CancelDropReads();
bool DropReadsWaiting();
// How long a source may take to hand over a drop's data (30 s).
void SetDropReadLimit(std::chrono::milliseconds limit);
std::chrono::milliseconds DropReadLimit();

// The binding's side.
struct TakenDrop {
    std::uint32_t target = 0;  // our top-level window
    std::uint32_t source = 0;
    std::uint32_t time = 0;
    std::vector<std::uint32_t> offered;
    bool moreOffered = false;
};

// Whether drops are read off the thread at all; the formats a drop onto widget needs.
bool DropsReadOffThread();
std::vector<CLIPFORMAT> DropFormatsFor(QWidget* widget, IDataObject* offered, DWORD keyState);
// A drag the binding takes is over window (a top-level), its drop to be taken from Qt or not.
void OfferDropsOf(std::uint32_t window, bool take);
// The drop just taken from Qt for window, which Qt hands on as a leave.
std::optional<TakenDrop> TakeDrop(std::uint32_t window);
// Reads the types of the drop; prepare runs on the reader's thread with the data read, then done
// on the window's thread with the same data (formats as the drag offered them), or null when
// the read did not end well.
void ReadDrop(const TakenDrop& drop, const QStringList& types, const QStringList& formats,
              std::function<void(const QMimeData& data)> prepare,
              std::function<void(std::shared_ptr<QMimeData> data)> done);
// Tells the source its drop is over, accepted as a copy or not.
void FinishDrop(const TakenDrop& drop, bool accepted);

}  // namespace platform
