#pragma once
// One drop as the history keeps it.
#include <cstdint>
#include <string>
#include <vector>

// A saved top-level file or folder, with what it looked like when the drop had saved it, so an
// undo can tell whether it has been changed since.
struct SavedPath {
    std::string path;
    std::int64_t size = 0;     // a folder: the bytes of the files inside
    std::int64_t mtimeNs = 0;  // a folder: the newest modification time inside, itself included
};

struct DropRecord {
    std::int64_t id = 0;      // given by the history
    std::int64_t timeMs = 0;  // milliseconds since the epoch
    std::string target;       // the target's name; empty for a folder given on the command line
    std::string folder;
    std::vector<SavedPath> paths;
    std::string origin;       // the link, page or picture address; empty when not known
    std::string source;       // the dragging program; empty when not known
    bool undone = false;
};

// The current time in DropRecord's milliseconds.
std::int64_t NowMs();

// The size and modification time of path as SavedPath keeps them; false when it is gone.
bool Fingerprint(const std::string& path, std::int64_t& size, std::int64_t& mtimeNs);
// A SavedPath for path as it stands now; size and time 0 when it cannot be looked at.
SavedPath SavedPathOf(const std::string& path);
