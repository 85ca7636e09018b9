#pragma once
// The basket's settings in memory from start to exit: the target list and the options, read
// from and written to the settings file. The Options dialog edits a copy when it is opened.
#include "settings/TargetItem.h"

#include <string>
#include <vector>

// The basket's options with their defaults when the settings file lacks them.
struct BasketOptions {
    std::string Opacity = "192";   // the bytes as read; valid 1 to 256
    bool NoTaskBar = true;
    int PosLeft = 200;
    int PosTop = 100;
    int CurTarget = 0;             // row index of the current save target
    bool Notify = false;           // a desktop notification after each drop that saved something
};

// A string list entry with its associated object, here a target's row index.
struct StringEntry {
    std::string String;   // 8-bit text in the system code page
    int Object = 0;
};
using StringList = std::vector<StringEntry>;

struct BasketSettings {
    std::vector<TargetItem> Targets;   // in row order
    BasketOptions Options;

    // Replaces everything with the settings file's; what the file lacks takes its default.
    void Load();
    // Writes everything to the settings file in one replace; a refused write raises platform::Exception.
    void Save() const;
    // Appends each target's Name with its row index, in row order.
    void GetTargetNames(StringList& names) const;
};

// The basket's own settings.
BasketSettings& Settings();
