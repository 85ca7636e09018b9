#pragma once
// Copying a drop out of the drag while the drag is alive.
#include "app/saving/DropSnapshot.h"

#include <vector>

// Reads each listed format the target's saving steps will use (the first entry of each
// format), all in memory; the types are those it holds.
DropSnapshot GatherDrop(IDataObject* drag, TMDropTypes types, const TargetItem& target);

// The formats GatherDrop may read of a drag offering types, for target: those of the steps with
// and without the files, as whether files come is known only once they are read.
std::vector<CLIPFORMAT> FormatsToGather(TMDropTypes types, const TargetItem& target);
