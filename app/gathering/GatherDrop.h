#pragma once
// Copying a drop out of the drag while the drag is alive.
#include "app/saving/DropSnapshot.h"

// Reads each listed format the target's saving steps will use (the first entry of each
// format), all in memory; the types are those it holds.
DropSnapshot GatherDrop(IDataObject* drag, TMDropTypes types, const TargetItem& target);
