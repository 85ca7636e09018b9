#include "platform/posix/HiddenTemporary.h"
#include "platform/posix/OwnTree.h"
#include "platform/posix/StoppableRemoval.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <vector>

namespace platform {

namespace {

constexpr char kPrefix[] = ".dropbasket-partial-";

std::string RandomName()
{
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != sizeof bits)
        bits = static_cast<std::uint64_t>(::getpid()) << 32 ^ static_cast<std::uint64_t>(std::time(nullptr));
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
    return kPrefix + std::string(text);
}

// The hidden folders being filled, by name, each with a descriptor of the folder it is in. Never
// destroyed: a process ending at once still reads it.
struct FoldersInProgress {
    std::mutex mutex;
    std::map<std::string, int> folders;
};

FoldersInProgress& InProgress()
{
    static auto* held = new FoldersInProgress;
    return *held;
}

void Track(int dirFd, const std::string& name) noexcept
{
    const int fd = ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return;
    try {
        std::lock_guard lock(InProgress().mutex);
        InProgress().folders.emplace(name, fd);
    } catch (...) {
        ::close(fd);
    }
}

void Untrack(const std::string& name) noexcept
{
    if (name.rfind(kPrefix, 0) != 0)
        return;
    std::lock_guard lock(InProgress().mutex);
    if (const auto found = InProgress().folders.find(name); found != InProgress().folders.end()) {
        ::close(found->second);
        InProgress().folders.erase(found);
    }
}

// Whether name in dirFd is still the object open as fd.
bool StillNamed(int dirFd, const std::string& name, int fd)
{
    struct stat named, held;
    return ::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &held) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

// A cleaner may have taken the new object between its creation and the lock: then it is gone
// and the caller makes another.
bool Locked(int dirFd, const std::string& name, int fd)
{
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    return StillNamed(dirFd, name, fd);
}

template <typename Make>
int CreateHidden(int dirFd, std::string& name, Make make)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = RandomName();
        const int fd = make(name);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        if (Locked(dirFd, name, fd))
            return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

// What a file system without exclusive renames or hard links answers for them.
bool Unsupported(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP; }

// A folder is looked through at most every few seconds: a drop of many files into one folder
// must not read that folder once per file.
bool DueForSweep(int dirFd) noexcept
{
    // Known by its birth time too: a new folder may get a removed one's inode.
    struct statx st {};
    if (::statx(dirFd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &st) != 0)
        return false;
    if (!(st.stx_mask & STATX_BTIME))
        st.stx_btime = {};
    using Identity = std::tuple<unsigned, unsigned, std::uint64_t, std::int64_t, std::uint32_t>;
    static std::mutex mutex;
    static std::map<Identity, std::chrono::steady_clock::time_point> swept;
    const auto now = std::chrono::steady_clock::now();
    try {
        std::lock_guard lock(mutex);
        auto& last = swept[{st.stx_dev_major, st.stx_dev_minor, st.stx_ino, st.stx_btime.tv_sec, st.stx_btime.tv_nsec}];
        if (last != std::chrono::steady_clock::time_point() && now - last < std::chrono::seconds(10))
            return false;
        last = now;
    } catch (...) {
    }
    return true;
}

void RemoveEntries(int fd) noexcept
{
    const int listFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names)
        RemoveTree(fd, name);
}

}  // namespace

int CreateHiddenFile(int dirFd, unsigned mode, std::string& name)
{
    return CreateHidden(dirFd, name, [&](const std::string& candidate) {
        return ::openat(dirFd, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        static_cast<mode_t>(mode));
    });
}

int CreateHiddenFolder(int dirFd, std::string& name)
{
    const int fd = CreateHidden(dirFd, name, [&](const std::string& candidate) {
        if (::mkdirat(dirFd, candidate.c_str(), 0700) != 0)
            return -1;
        const int fd = ::openat(dirFd, candidate.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            ::unlinkat(dirFd, candidate.c_str(), AT_REMOVEDIR);
        return fd;
    });
    if (fd >= 0)
        Track(dirFd, name);
    return fd;
}

static bool Publish(int dirFd, const std::string& hidden, const std::string& name, bool folder);
static void RemoveObject(int dirFd, const std::string& name) noexcept;

bool PublishHidden(int dirFd, const std::string& hidden, const std::string& name, bool folder)
{
    const bool published = Publish(dirFd, hidden, name, folder);
    if (published && folder)
        Untrack(hidden);
    return published;
}

static bool Publish(int dirFd, const std::string& hidden, const std::string& name, bool folder)
{
    if (::renameat2(dirFd, hidden.c_str(), dirFd, name.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (!Unsupported(errno))
        return false;
    if (!folder) {
        if (::linkat(dirFd, hidden.c_str(), dirFd, name.c_str(), 0) == 0) {
            ::unlinkat(dirFd, hidden.c_str(), 0);
            return true;
        }
        if (!Unsupported(errno) && errno != EPERM)
            return false;
    }
    // Neither: the name is taken by creating it empty and private, then the whole is renamed
    // over that.
    const int claimed = folder ? ::mkdirat(dirFd, name.c_str(), 0700)
                               : ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (claimed < 0)
        return false;
    if (!folder)
        ::close(claimed);
    if (::renameat(dirFd, hidden.c_str(), dirFd, name.c_str()) == 0)
        return true;
    int error = errno;
    ::unlinkat(dirFd, name.c_str(), folder ? AT_REMOVEDIR : 0);
    // Some (FUSE) file systems rename nothing over a folder: a free name is looked at, then
    // taken. Only an empty folder made in between could be replaced; a file stops the rename.
    struct stat st;
    if (folder && ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
        if (::renameat(dirFd, hidden.c_str(), dirFd, name.c_str()) == 0)
            return true;
        error = errno;
    }
    errno = error;
    return false;
}

void RemoveTree(int dirFd, const std::string& name) noexcept
{
    RemoveObject(dirFd, name);
    // Only once it is gone: a process ending at once meanwhile still finds it to remove.
    Untrack(name);
}

void RemoveHiddenUnlessStopped(int dirFd, const std::string& name, const std::function<bool()>& stop) noexcept
{
    RemoveTreeUnlessStopped(dirFd, name, stop);
    Untrack(name);
}

static void RemoveObject(int dirFd, const std::string& name) noexcept
{
    if (::unlinkat(dirFd, name.c_str(), 0) == 0 || (errno != EISDIR && errno != EPERM))
        return;
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    // A read-only folder of the copy's own is opened up to be emptied.
    ::fchmod(fd, 0700);
    RemoveEntries(fd);
    ::close(fd);
    ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR);
}

void RemoveHiddenFoldersInProgress() noexcept
{
    std::map<std::string, int> folders;
    {
        std::lock_guard lock(InProgress().mutex);
        folders.swap(InProgress().folders);
    }
    // The thread filling one may add an entry meanwhile: it is looked at again.
    for (const auto& [name, dirFd] : folders) {
        struct stat st;
        for (int attempt = 0; attempt < 20 && ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0; ++attempt)
            RemoveTree(dirFd, name);
        ::close(dirFd);
    }
}

void SweepHiddenTemporaries(int dirFd, const std::function<bool()>& stop) noexcept
{
    if (!DueForSweep(dirFd))
        return;
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return;
    }
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.rfind(kPrefix, 0) == 0)
            stale.push_back(name);
    }
    ::closedir(dir);
    const std::function<bool()> never = [] { return false; };
    const std::function<bool()>& stopped = stop ? stop : never;
    for (const std::string& name : stale) {
        if (stopped())
            break;
        const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Removed under the lock, so whoever makes a new one sees that it lost its name; and
        // only what can be proven this user's, in a folder others may write into.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(dirFd, name, fd) && OwnedWhole(fd))
            RemoveHiddenUnlessStopped(dirFd, name, stopped);
        ::close(fd);
    }
}

}  // namespace platform
