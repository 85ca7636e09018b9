#pragma once
// A drop copied out of the drag while the drag is alive: the blocks the saving steps read (the
// link, the texts, the HTML data, the file list), the drop types and the target. The drag's own
// data object is never used after the drop handler returns; the copy is saved later, elsewhere.
#include <memory>
#include <string>

#include "Common/MOleDragDrop.h"
#include "app/saving/PortalFileList.h"
#include "app/saving/WrittenBySource.h"
#include "settings/TargetItem.h"

struct DropSnapshot {
    std::shared_ptr<IDataObject> data;  // an in-memory data object listing the blocks in the drag's order
    TMDropTypes types;
    TargetItem target;
    // Pictures the drag wrote as files for its file list, kept until the drop has been saved.
    std::shared_ptr<void> heldPictures;
    // Files the drag's source writes itself, begun at the drop.
    std::shared_ptr<WrittenBySource> writtenBySource = nullptr;
    // Why part of the drop could not be had from the drag; told with what was not saved.
    std::string notGathered{};
    // The program the drag came from, when its window said; for the history.
    std::string source{};
    // The desktop portal's answer naming the dropped files, listed meanwhile as none.
    std::shared_ptr<PortalFileList> portalFiles = nullptr;
};

// Holds a data object made with a count of 1, releasing it with the last holder.
std::shared_ptr<IDataObject> HoldDataObject(IDataObject* made);
