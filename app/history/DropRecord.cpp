/*
 * Measures a saved file or folder so that later numbers can be compared with earlier ones.
 * Fingerprint does the looking, and SavedPathOf keeps its two results beside the path.
 */
#include "app/history/DropRecord.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>

namespace {

std::int64_t MtimeNs(const struct stat& st)
{
    return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

}  // namespace

std::int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool Fingerprint(const std::string& path, std::int64_t& size, std::int64_t& mtimeNs)
{
    struct stat st;
    // lstat measures a symbolic link itself, so a change in the file it points to does not show.
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    size = S_ISDIR(st.st_mode) ? 0 : st.st_size;
    mtimeNs = MtimeNs(st);
    if (!S_ISDIR(st.st_mode))
        return true;
    // A change inside a folder leaves the folder's own time alone: the files inside count.
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
        struct stat inner;
        // An entry gone since it was listed is passed over; only an error of the walk itself makes
        // the result false.
        if (::lstat(it->path().c_str(), &inner) != 0)
            continue;
        if (!S_ISDIR(inner.st_mode))
            size += inner.st_size;
        mtimeNs = std::max(mtimeNs, MtimeNs(inner));
    }
    return !error;
}

SavedPath SavedPathOf(const std::string& path)
{
    SavedPath saved{path};
    // A walk that fails halfway has already filled in partial values, so both are cleared.
    if (!Fingerprint(path, saved.size, saved.mtimeNs))
        saved.size = saved.mtimeNs = 0;
    return saved;
}
