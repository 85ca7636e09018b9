#pragma once
// The drop target's side of the X direct-save protocol: a program that writes the dropped file
// itself (an archive manager) is told where, through a property of its drag window, and answers
// through a selection conversion. Qt keeps the drag's source window and the drop's time to
// itself, so they are read from the XDND client messages on Qt's own xcb connection.
#include <QByteArray>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

// The drag window and the time of the last XdndDrop (of the last XdndEnter before a drop).
struct XdndSource {
    std::uint32_t window = 0;
    std::uint32_t time = 0;
};

// Starts reading the XDND messages (once; nothing without an xcb connection).
void WatchXdndMessages();
XdndSource LastXdndSource();

// While a drop whose data was read off the window's thread is handed to its target,
// LastXdndSource answers the drag that drop came from: another drag may have entered since.
class HandingOverXdndDrop {
public:
    explicit HandingOverXdndDrop(XdndSource source);
    ~HandingOverXdndDrop();
    HandingOverXdndDrop(const HandingOverXdndDrop&) = delete;
    HandingOverXdndDrop& operator=(const HandingOverXdndDrop&) = delete;

private:
    std::optional<XdndSource> previous_;
};

// The name the drag window suggests for the file; empty when it suggests none.
QString DirectSaveSuggestedName(std::uint32_t window);

// The most bytes an "F" answer may hand over, held in memory until they are written.
constexpr std::uint32_t kMaxDirectSaveBytes = 64 << 20;

// The source's answer to one request, given on the user-interface thread and waited for on any.
class DirectSaveAnswer {
public:
    enum class Kind { Saved, Fetch, Error, None };

    // Waits until the answer is in (with the bytes, for "F"), the time is up or cancelled()
    // turns true (asked every 50 ms). Answers nothing while no answer came.
    std::optional<Kind> Wait(std::chrono::milliseconds timeout, const std::function<bool()>& cancelled);
    // The bytes application/octet-stream gave, when they were asked for and came whole.
    QByteArray Bytes();
    // Why the bytes were not taken (more than kMaxDirectSaveBytes); empty when they were.
    std::string Refusal();

    // Used by the reader of the source's replies.
    void ExpectBytes();
    void SetAnswer(Kind kind);
    void SetBytes(QByteArray bytes);
    void Refuse(std::string why);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Kind> kind_;
    QByteArray bytes_;
    std::string refusal_;
    bool bytesPending_ = false;

    bool ReadyLocked() const;
};

// Names destinationPath (file system bytes, sent as a file URI) in the source window's XdndDirectSave0 property and asks
// for the XdndDirectSave0 conversion of XdndSelection at the drop's time; with fetchBytes, the
// application/octet-stream conversion too, for a source answering "F". Call inside the drop
// event, before the source hears the drop is done. Answers nothing without an xcb connection.
// Requests still waiting for a source's reply whose answer someone holds, at most (those let go
// of are forgotten with the next request or reply).
std::size_t PendingDirectSaveRequests();

std::shared_ptr<DirectSaveAnswer> RequestDirectSave(const XdndSource& source, const std::string& destinationPath,
                                                    bool fetchBytes);

}  // namespace platform
