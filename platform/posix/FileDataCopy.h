#pragma once
// A regular file's bytes copied into a new file as cp --reflink=auto --sparse=auto copies them:
// shared with the source where the file system can clone extents, else copied in the kernel,
// and a source with holes copied extent by extent so its holes stay holes.
#include <cstdint>
#include <functional>

namespace platform {

// Told how many more of the source's bytes are done (cloned, copied, or kept as a hole), 0
// before the first; answers false to stop the copy there.
using DataCopied = std::function<bool(std::uint64_t bytes)>;

// Copies the regular file open for reading as in, from its start to its end (however long it
// has grown meanwhile), into the empty file open for writing as out. copied hears of the bytes
// in pieces of at most chunkBytes, and after every chunkBytes. False, errno telling why
// (ECANCELED once copied said stop), when the copy could not be made whole.
bool CopyFileData(int in, int out, std::uint64_t chunkBytes, const DataCopied& copied);

}  // namespace platform
