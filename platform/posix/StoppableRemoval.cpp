/*
 * Removes a tree depth first, each folder emptied through its own descriptor and then unlinked
 * from its parent. The stop callback is asked on entry to each call, and a true answer unwinds the
 * recursion, leaving the rest in place.
 */
#include "platform/posix/StoppableRemoval.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {

namespace {

bool Remove(int dirFd, const char* name, const std::function<bool()>& stop, int depth) noexcept
{
    if (stop())
        return false;
    // Trying unlink first handles files and links without a stat; a name already gone counts as
    // removed.
    if (::unlinkat(dirFd, name, 0) == 0 || errno == ENOENT)
        return true;
    // Linux answers EISDIR for a folder, POSIX names EPERM; either leads to trying it as a folder.
    if ((errno != EISDIR && errno != EPERM) || depth > 256)
        return false;
    const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A read-only folder is opened up to be emptied.
    ::fchmod(fd, 0700);
    // From here dir owns fd, which stays usable for the inner removals until closedir.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool emptied = true;
    try {
        // Read whole before removing, so no entry is skipped while the folder shrinks.
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.emplace_back(entry->d_name);
        for (const std::string& inner : names)
            if (!Remove(fd, inner.c_str(), stop, depth + 1)) {
                // A single failure does not end the loop: the other entries are still removed,
                // unless stop caused it.
                emptied = false;
                if (stop())
                    break;
            }
    } catch (...) {
        emptied = false;
    }
    ::closedir(dir);
    return emptied && (::unlinkat(dirFd, name, AT_REMOVEDIR) == 0 || errno == ENOENT);
}

}  // namespace

bool RemoveTreeUnlessStopped(int dirFd, const std::string& name, const std::function<bool()>& stop) noexcept
{
    return Remove(dirFd, name.c_str(), stop, 0);
}

}  // namespace platform
