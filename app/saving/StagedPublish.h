#pragma once
// The last step of a source-written drop: each entry of the staging folder is renamed into the
// target folder under a free name, with what the watch knows of it (its files and bytes, for
// the progress); what the source should not have made is made plain or refused first.
#include <cstdint>

#include "app/saving/NewFiles.h"

class CopyControl;
class StagingFolder;
class StagingWatch;

struct Published {
    int entries = 0;
    std::uint64_t bytes = 0;
    bool failed = false;  // an entry could not be renamed: it would fail again
};

// progress (may be null) hears of each file moved out.
Published PublishStaged(const StagingFolder& staging, StagingWatch& watch, CopyControl* progress,
                        const FileSavedEvent& onSaved, const FileNotSavedEvent& onNotSaved);
