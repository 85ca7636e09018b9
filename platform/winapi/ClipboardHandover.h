#pragma once
// A clipboard read in one process and saved in another: the reader, which needs the display,
// hands the blocks of its data object over as a stream, and the saver makes a data object of
// blocks from it without one. The blocks keep the order they were listed in. A file list travels
// as its paths, except a file the reader made itself (a picture handed over as bytes), which is
// gone with the reader: that travels as its name and bytes, and the saver writes it again.
// CF_UNICODETEXT beside CF_TEXT does not travel, as the saving steps read the 8-bit text whenever
// there is one: the saver lists it beside CF_TEXT and makes it from that only when asked, as the
// drop command does, so a big text crosses once.
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>

class QIODevice;

#include "platform/winapi/ComTypes.h"

namespace platform {

// How long a paste waits for its reader, and the reader's exit code when the clipboard's owner
// did not answer.
constexpr auto kClipboardPatience = std::chrono::seconds(9);
constexpr int kOwnerStalledExit = 3;

struct HandedOverFile {
    QByteArray path;                  // as the list names it; for a file the reader made, its name
    std::optional<QByteArray> bytes;  // the contents of a file the reader made
    friend bool operator==(const HandedOverFile&, const HandedOverFile&) = default;
};

struct HandedOverBlock {
    CLIPFORMAT format = 0;
    QByteArray bytes;                   // the block whole; for CF_HDROP the files instead
    std::vector<HandedOverFile> files;
    friend bool operator==(const HandedOverBlock&, const HandedOverBlock&) = default;
};

// Writes the blocks to device, leaving out formats other than CF_TEXT, CF_UNICODETEXT, CF_HDROP,
// "UniformResourceLocator" and "HTML Format"; false when the device did not take them all.
bool WriteHandover(QIODevice& device, const std::vector<HandedOverBlock>& blocks);
// Nothing when bytes are not one whole handover.
std::optional<std::vector<HandedOverBlock>> HandedOverBlocks(const QByteArray& bytes);

struct HandedOverData {
    std::shared_ptr<IDataObject> data;  // the blocks as listed, each entry as the drag adapter lists one
    // The files written again for the file list, removed with the last holder.
    std::shared_ptr<void> heldFiles;
};

// A file the saver cannot write again is left out of the list; a list left with nothing is
// not listed. Each block's bytes are let go once the object holds them, so a big clipboard is
// held once. Raises std::bad_alloc when there is no memory for a block.
HandedOverData DataOfHandover(std::vector<HandedOverBlock> blocks);

}  // namespace platform
