#pragma once
// Reading the clipboard for a paste without waiting on its owner. On X11 a child process
// (`dropbasket read-clipboard`) with its own connection reads the formats a paste uses, so an
// owner that never answers cannot hold the window; after platform::kClipboardPatience the read
// gives up.
// The child runs in a process group of its own: a Ctrl-C meant for the paster reaches the
// paster, which then ends the child itself.
// Other window systems keep their clipboard in the process and are read in place.
#include <functional>
#include <memory>

#include <QByteArray>
#include <QClipboard>
#include <QMimeData>

class QObject;

enum class ClipboardReadState {
    Read,     // drag holds what the clipboard offers (nullptr when it is empty)
    Stalled,  // the owner did not answer in time
    Failed,   // the reader could not run
};

struct ClipboardRead {
    ClipboardReadState state = ClipboardReadState::Failed;
    std::unique_ptr<QMimeData> drag;  // as ClipboardDrag makes it
};

// Starts reading; done runs once, on context's thread, with what was read. Without a child
// process done runs before this returns.
void ReadClipboard(QClipboard::Mode mode, QObject* context, std::function<void(ClipboardRead)> done);

// The child's answer on its standard output: the formats in order with their bytes.
QByteArray DragBytes(const QMimeData& drag);
