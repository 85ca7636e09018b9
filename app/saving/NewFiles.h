#pragma once
// The files a drop saves. Each is written without a name and named only when whole, with the
// first free name of the wanted path's "(1)", "(2)", ... sequence, so nothing that exists is
// ever overwritten or followed and nothing partial ever has a final name.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>

// Told the full path of each file a drop writes, in the order written.
using FileSavedEvent = std::function<void(const std::string& path)>;
// Told each dropped file that was not saved, and why (system code page text).
using FileNotSavedEvent = std::function<void(const std::string& path, const std::string& reason)>;

// Writes bytes to a new file and answers its path. Raises platform::Exception
// "Cannot create file <path>" or "Cannot write file <path>"; a file whose writing broke off
// is removed.
std::string WriteNewFile(const std::string& wantedPath, std::string_view bytes);

// Takes the bytes of a file being written, in order.
using ByteSink = std::function<void(std::string_view bytes)>;
// As above, with the bytes handed by produce to its sink piece by piece (gathered into large
// writes), so a file made from a big text needs no copy of it.
std::string WriteNewFile(const std::string& wantedPath, const std::function<void(const ByteSink&)>& produce);

// A copy's progress is reported, and a cancel looked at, once per this many bytes: small enough
// that a cancel stops a copy within a few hundred milliseconds even on a slow disk, large enough
// that the calls cost nothing beside the copying.
inline constexpr std::size_t kCopyChunkBytes = std::size_t{16} << 20;

// Copies a regular file's bytes (sharing its extents where the file system can, else a kernel
// copy that keeps its holes) into a new file with the source's modification time and
// permission bits (less the umask) and answers the new path. Anything else (a folder,
// a missing source, a failed create or copy) answers nothing, errno telling why, and leaves
// nothing behind.
// The calling thread's CopyControl, if any, hears of the progress; once it is cancelled the copy
// stops and its partial file is removed.
std::optional<std::string> CopyToNewFile(const std::string& source, const std::string& wantedPath);

// The same between open files: copies the regular file in, whose status is st, into out (its
// bytes, then its modification time), reporting to the calling thread's CopyControl. False,
// errno telling why, when it fails or is cancelled.
bool CopyOpenFile(int in, const struct stat& st, int out);
