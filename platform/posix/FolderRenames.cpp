#include "platform/posix/FolderRenames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <linux/magic.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/posix/FileDescriptor.h"
#include "platform/posix/HiddenTemporary.h"

namespace platform {

namespace {

// Whether the folder open as folder lists name. Asked of the file system itself: a lookup by
// name can still find what the rename lost, from the kernel's cache.
bool Lists(int folder, const char* name)
{
    const int listFd = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return false;
    }
    bool found = false;
    while (const dirent* entry = ::readdir(dir))
        found = found || std::strcmp(entry->d_name, name) == 0;
    ::closedir(dir);
    return found;
}

// A hidden folder with a file in it, renamed to another hidden name: does the file come along?
// Whatever the try leaves is removed, or swept later as a hidden temporary.
bool TryLosesContents(int dirFd)
{
    std::string built;
    {
        const FileDescriptor folder(CreateHiddenFolder(dirFd, built));
        if (folder.get() < 0)
            return false;
        // Closed before the rename: FUSE keeps a file that is open and removed under another name.
        const FileDescriptor file(::openat(folder.get(), "probe", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (file.get() < 0) {
            RemoveTree(dirFd, built);
            return false;
        }
    }
    const std::string renamed = built + "-renamed";
    if (!PublishHidden(dirFd, built, renamed, true)) {
        RemoveTree(dirFd, built);
        return false;
    }
    const FileDescriptor folder(::openat(dirFd, renamed.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const bool lost = folder.get() >= 0 && !Lists(folder.get(), "probe");
    RemoveTree(dirFd, renamed);
    return lost;
}

}  // namespace

bool RenamesLoseFolderContents(int dirFd, bool askAgain)
{
    struct statfs fs;
    struct stat st;
    if (::fstatfs(dirFd, &fs) != 0 || fs.f_type != FUSE_SUPER_MAGIC || ::fstat(dirFd, &st) != 0)
        return false;
    static std::mutex mutex;
    static std::map<dev_t, bool> known;
    std::lock_guard lock(mutex);
    const auto found = known.find(st.st_dev);
    if (found != known.end() && !askAgain)
        return found->second;
    const bool lost = TryLosesContents(dirFd);
    known[st.st_dev] = lost;
    return lost;
}

}  // namespace platform
