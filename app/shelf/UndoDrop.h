#pragma once
// Undoing a drop: its files go to the desktop's trash, but only those still as the drop saved
// them (the same size and modification time); a file changed since stays where it is. Nothing
// is ever deleted.
#include <string>
#include <vector>

#include "app/history/DropRecord.h"

struct UndoResult {
    std::vector<std::string> trashed;
    std::vector<std::string> changed;     // kept: changed since the drop saved them
    std::vector<std::string> notTrashed;  // kept: the trash would not take them
    std::vector<std::string> gone;        // no longer there
};

UndoResult UndoDrop(const DropRecord& drop);
