/*
 * Walks an open file or folder recursively and answers whether each entry belongs to the effective
 * user. Whatever cannot be examined, through a failed call, too deep a nesting or lack of memory,
 * counts as not owned.
 */
#include "platform/posix/OwnTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace platform {

namespace {

constexpr int kDeepest = 64;

bool Owned(int fd, int depth) noexcept
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid())
        return false;
    if (!S_ISDIR(st.st_mode))
        return true;
    if (depth > kDeepest)
        return false;
    // closedir closes the descriptor it was given, so the listing gets one of its own and the
    // caller's fd stays open.
    const int listFd = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return false;
    }
    bool owned = true;
    try {
        std::vector<std::string> folders;
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            struct stat inner;
            // A symbolic link is judged by its own owner, not its target's.
            if (::fstatat(fd, entry->d_name, &inner, AT_SYMLINK_NOFOLLOW) != 0 || inner.st_uid != ::geteuid()) {
                owned = false;
                break;
            }
            if (S_ISDIR(inner.st_mode))
                folders.emplace_back(entry->d_name);
        }
        for (std::size_t i = 0; owned && i < folders.size(); ++i) {
            const int sub = ::openat(fd, folders[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            // The recursive call checks the owner again on the opened descriptor, so the answer
            // concerns the folder actually entered, even if the name changed hands since the
            // listing.
            owned = sub >= 0 && Owned(sub, depth + 1);
            if (sub >= 0)
                ::close(sub);
        }
    } catch (...) {
        owned = false;
    }
    ::closedir(dir);
    return owned;
}

}  // namespace

bool OwnedWhole(int fd) noexcept { return Owned(fd, 0); }

}  // namespace platform
