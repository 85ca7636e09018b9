/*
 * Walks /proc, where each process has a folder named by its number, and asks query.inTree about
 * the inodes behind working folders and descriptors. HeldInTree lists the processes and
 * ProcessHolds examines one; both stop at the first hit. Whatever cannot be read counts as not
 * held, so false means that no holder was seen, not that none exists.
 */
#include "app/saving/HeldInTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

bool AllDigits(const char* name)
{
    if (!*name)
        return false;
    for (; *name; ++name)
        if (*name < '0' || *name > '9')
            return false;
    return true;
}

// One process: its working folder and each descriptor. The link's own mode tells how the
// descriptor was opened (write permission: open for writing), so only those and folders are
// followed to their inode.
bool ProcessHolds(int procFd, const char* pid, bool self, const HeldInTreeQuery& query)
{
    const std::string base = pid;
    struct stat st;
    // Inode numbers are unique only within one device, so the device is compared before inTree is
    // asked. This process's own working folder is left out.
    if (!self && ::fstatat(procFd, (base + "/cwd").c_str(), &st, 0) == 0 && st.st_dev == query.device &&
        query.inTree(st.st_ino, true))
        return true;
    const int fdsFd = ::openat(procFd, (base + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* fds = fdsFd >= 0 ? ::fdopendir(fdsFd) : nullptr;
    if (!fds) {
        if (fdsFd >= 0)
            ::close(fdsFd);
        return false;
    }
    bool held = false;
    while (const dirent* entry = ::readdir(fds)) {
        if (!AllDigits(entry->d_name))
            continue;
        const int number = std::atoi(entry->d_name);
        // Listing our own descriptors opens one more, which appears in the list and is skipped
        // with those the caller named. The numbers mean nothing in another process, hence the self
        // test.
        if (self && (number == ::dirfd(fds) || std::find(query.ownFolderDescriptors.begin(),
                                                         query.ownFolderDescriptors.end(),
                                                         number) != query.ownFolderDescriptors.end()))
            continue;
        struct stat link, target;
        // The first call reads the link itself for its mode, the second follows it to the inode. A
        // descriptor closed since it was listed fails here and is passed over.
        if (::fstatat(::dirfd(fds), entry->d_name, &link, AT_SYMLINK_NOFOLLOW) != 0 ||
            ::fstatat(::dirfd(fds), entry->d_name, &target, 0) != 0 || target.st_dev != query.device)
            continue;
        const bool folder = S_ISDIR(target.st_mode);
        if ((folder || (link.st_mode & S_IWUSR)) && query.inTree(target.st_ino, folder)) {
            held = true;
            break;
        }
    }
    ::closedir(fds);
    return held;
}

}  // namespace

bool HeldInTree(const HeldInTreeQuery& query)
{
    const int procFd = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* proc = procFd >= 0 ? ::fdopendir(procFd) : nullptr;
    if (!proc) {
        if (procFd >= 0)
            ::close(procFd);
        return false;
    }
    const std::string self = std::to_string(::getpid());
    bool held = false;
    while (const dirent* entry = ::readdir(proc)) {
        if (AllDigits(entry->d_name) && ProcessHolds(::dirfd(proc), entry->d_name, self == entry->d_name, query)) {
            held = true;
            break;
        }
    }
    ::closedir(proc);
    return held;
}
