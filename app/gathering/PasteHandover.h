#pragma once
// What the paste command's reader hands over: the drag adapter's data object made of the
// clipboard, as blocks (see ClipboardHandover), so the command saves it without a display.
#include <vector>

#include "platform/winapi/ClipboardHandover.h"

namespace platform {
class MimeDataObject;
}

// The blocks in the object's order. The picture data (CF_DIB) no saving step reads is left out,
// and so never converted. A file list's picture that this process wrote goes as its name and
// bytes, and its file here is let go; a portal's files are waited for here.
std::vector<platform::HandedOverBlock> BlocksToHandOver(platform::MimeDataObject& data);
