#pragma once
// Paste: what the clipboard (or the X11 primary selection) holds is handed to a drop target as
// a drop of the same data, so it is detected and saved exactly as a drag would be.
#include <memory>

#include "platform/winapi/ComTypes.h"

class QDateTime;
class QMimeData;

// The formats the drag adapter reads, copied out of the clipboard so a change of owner during
// the save cannot touch them. A picture with nothing to name it after (no file, page or link,
// as a screenshot arrives) is named after the moment: "图片 2026-12-16 143005".
std::unique_ptr<QMimeData> ClipboardDrag(const QMimeData& clipboard, const QDateTime& now);

// Enters drag (as ClipboardDrag made it) into target and drops it when it takes anything;
// otherwise leaves again. Answers whether a drop was made.
bool PasteDrag(const QMimeData& drag, IDropTarget* target);
