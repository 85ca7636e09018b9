/*
 * Makes, fills, empties and clears away a hidden, locked folder inside a target folder. The
 * constructor opens the target and the new folder, and the later work names things relative to
 * those two descriptors. MoveOut and the sweep share one routine that renames to the first free
 * name, while the destructor removes what is left unless Keep was called. The prefix tells the
 * sweep what to do: entries of a staging folder are moved out, those of a discarded one removed.
 * The flock marks a folder as in use until its descriptor is closed.
 */
#include "app/saving/StagingFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>

#include "app/saving/Mpluginscomm.h"
#include "app/saving/RemovalBound.h"
#include "platform/posix/Exception.h"
#include "platform/posix/HiddenTemporary.h"
#include "platform/posix/OwnTree.h"
#include "platform/posix/StoppableRemoval.h"

namespace {

constexpr char kPrefix[] = ".dropbasket-staging-";
// What a drop let go of is renamed so before it is emptied: nothing in it is ever moved out.
constexpr char kDiscardedPrefix[] = ".dropbasket-discarded-";

// Opens "." anew, so the listing has its own read position and closing it leaves a lock held
// through folderFd in place. The names are gathered before the caller acts on them, so its renames
// and removals cannot disturb the reading. A folder that cannot be opened gives an empty list.
std::vector<std::string> EntryNames(int folderFd)
{
    std::vector<std::string> names;
    const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr) {
        while (const dirent* entry = ::readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.emplace_back(entry->d_name);
        ::closedir(dir);
    } else if (listFd >= 0) {
        ::close(listFd);
    }
    return names;
}

// True only while the name still leads to the object held by fd, told by device and inode
// together. A link at that name counts as itself, and a missing name gives false.
bool SameObject(int folderFd, const std::string& name, int fd)
{
    struct stat named, held;
    return ::fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &held) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

std::string RandomName(const char* prefix = kPrefix)
{
    unsigned long long bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != sizeof bits)
        bits = static_cast<unsigned long long>(::getpid()) << 32 ^ static_cast<unsigned long long>(::time(nullptr));
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", bits);
    return prefix + std::string(text);
}

// What a file system without exclusive renames answers for them.
bool Unsupported(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP; }

// Renames fromFd/name to toFd/wanted unless wanted exists (errno EEXIST then).
bool RenameNew(int fromFd, const std::string& name, int toFd, const std::string& wanted, bool folder)
{
    if (::renameat2(fromFd, name.c_str(), toFd, wanted.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (!Unsupported(errno))
        return false;
    // A hard link refuses a taken name with EEXIST just as the exclusive rename does, and the old
    // name goes only after the new one stands.
    if (!folder)
        return ::linkat(fromFd, name.c_str(), toFd, wanted.c_str(), 0) == 0 && ::unlinkat(fromFd, name.c_str(), 0) == 0;
    // The name is taken by an empty private folder first, then the whole is renamed over it.
    if (::mkdirat(toFd, wanted.c_str(), 0700) != 0)
        return false;
    if (::renameat(fromFd, name.c_str(), toFd, wanted.c_str()) == 0)
        return true;
    // The cleanup may change errno, and MoveToFree decides by it whether to try another name.
    const int error = errno;
    ::unlinkat(toFd, wanted.c_str(), AT_REMOVEDIR);
    errno = error;
    return false;
}

// Moves fromFd/name into the folder targetFd (known as target) at the first free name.
std::optional<std::string> MoveToFree(int fromFd, const std::string& name, int targetFd, const std::string& target)
{
    struct stat st;
    if (::fstatat(fromFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    const std::string inTarget = target + "/";
    const platform::ExclusiveFile::Names names = UniqueNames(inTarget + name);
    for (unsigned long long n = 0;; ++n) {
        const std::string candidate = names(n);
        // The name sequence works on full paths, the rename on names relative to targetFd: with
        // the target "/srv/in", "/srv/in/a.txt" becomes "a.txt". The caller still gets the full
        // path.
        const std::string wanted =
            candidate.compare(0, inTarget.size(), inTarget) == 0 ? candidate.substr(inTarget.size()) : candidate;
        if (RenameNew(fromFd, name, targetFd, wanted, S_ISDIR(st.st_mode)))
            return candidate;
        // Only a taken name is worth another try; another error could come back for every
        // candidate, and the loop has no other end.
        if (errno != EEXIST)
            return std::nullopt;
    }
}

bool CopyBytes(int from, int to)
{
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // write may take fewer bytes than asked: if the first of 65536 bytes takes 40000, the next
        // one sends the other 25536. An interrupted write adds nothing and is repeated.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno != EINTR)
                return false;
            done += w > 0 ? w : 0;
        }
    }
}

}  // namespace

StagingFolder::StagingFolder(const std::string& targetFolder) : target_(targetFolder)
{
    while (target_.size() > 1 && target_.back() == '/')
        target_.pop_back();
    targetFd_ = ::open(target_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (targetFd_ < 0)
        throw platform::Exception("Cannot open folder " + target_ + ": " + std::strerror(errno));
    // A sweep may take a new folder between its making and its lock: then another is made.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        name_ = RandomName();
        if (::mkdirat(targetFd_, name_.c_str(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            break;
        }
        fd_ = ::openat(targetFd_, name_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd_ < 0) {
            if (errno == ENOENT)
                continue;
            break;
        }
        int locked;
        // Waits while a sweep holds the lock. A lock can still be had on a folder that was removed
        // meanwhile, so the check after it asks whether the name still leads here.
        do {
            locked = ::flock(fd_, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0 || !SameObject(targetFd_, name_, fd_)) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    if (fd_ < 0) {
        const int error = errno;
        ::close(targetFd_);
        throw platform::Exception("Cannot create folder " + target_ + "/" + kPrefix + "…: " + std::strerror(error));
    }
    path_ = target_ + "/" + name_;
}

StagingFolder::~StagingFolder()
{
    if (!keep_)
        Discard();
    ::close(fd_);
    ::close(targetFd_);
}

void StagingFolder::Discard() const
{
    std::string name;
    if (SameObject(targetFd_, name_, fd_)) {
        const std::string discarded = RandomName(kDiscardedPrefix);
        name = RenameNew(targetFd_, name_, targetFd_, discarded, true) ? discarded : name_;
    }
    // Only a folder no sweep moves anything out of may be left half emptied.
    const bool renamed = !name.empty() && name != name_;
    const std::function<bool()> never = [] { return false; };
    const std::function<bool()>& stop = renamed ? CurrentRemovalBound() : never;
    bool emptied = true;
    for (const std::string& entry : EntryNames(fd_))
        if (!platform::RemoveTreeUnlessStopped(fd_, entry, stop)) {
            emptied = false;
            if (stop())
                break;
        }
    if (emptied && !name.empty() && SameObject(targetFd_, name, fd_))
        ::unlinkat(targetFd_, name.c_str(), AT_REMOVEDIR);
}

std::vector<std::string> StagingFolder::Entries() const { return EntryNames(fd_); }

bool StagingFolder::WriteFile(const std::string& name, std::string_view bytes) const
{
    // O_EXCL refuses a name that exists, a link included. Mode 0666 less the umask gives the file
    // ordinary permissions, which it keeps when renamed into the target folder.
    const int fd = ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool written = true;
    for (std::size_t done = 0; written && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        written = n > 0 || (n < 0 && errno == EINTR);
        done += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    const int error = errno;
    if (::close(fd) != 0)
        written = false;
    if (!written) {
        ::unlinkat(fd_, name.c_str(), 0);
        errno = error;
    }
    return written;
}

std::optional<std::string> StagingFolder::MoveOut(const std::string& entry) const
{
    return MoveToFree(fd_, entry, targetFd_, target_);
}

bool StagingFolder::MakePlain(const std::string& path) const
{
    struct stat st;
    if (::fstatat(fd_, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    // A folder's link count can be above one because of its subfolders, so the count is asked of
    // regular files only.
    if (S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode) || (S_ISREG(st.st_mode) && st.st_nlink == 1))
        return true;
    const std::size_t slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // For "a/b/c.txt" the parent is "a/b" and the base "c.txt". An entry at the top gets a
    // duplicate of fd_, so that closing parent leaves fd_ open.
    const int parent = slash == std::string::npos
                           ? ::dup(fd_)
                           : ::openat(fd_, path.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (parent < 0)
        return false;
    bool plain = false;
    if (S_ISREG(st.st_mode)) {
        // Its bytes go into a file of its own, which then takes the name.
        const int from = ::openat(parent, base.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        std::string copy;
        // The copy is made in the same folder, so the last rename stays on one file system. It
        // replaces only this name; the other names keep the old file.
        const int to = from >= 0 ? platform::CreateHiddenFile(parent, st.st_mode & 07777, copy) : -1;
        if (to >= 0) {
            // The times come from the look taken before the copy and are set after the last write,
            // which would otherwise renew them.
            const timespec times[2] = {st.st_atim, st.st_mtim};
            plain = CopyBytes(from, to) && ::fchmod(to, st.st_mode & 07777) == 0 && ::futimens(to, times) == 0 &&
                    ::close(to) == 0 && ::renameat(parent, copy.c_str(), parent, base.c_str()) == 0;
            if (!plain)
                ::unlinkat(parent, copy.c_str(), 0);
        }
        if (from >= 0)
            ::close(from);
    } else {
        ::unlinkat(parent, base.c_str(), 0);
    }
    ::close(parent);
    // False also for what was just removed: nothing is left there to move out.
    return plain;
}

// Locks without waiting, so a folder in use is passed over. The lock is held until the entries are
// dealt with, so a StagingFolder just being created waits for it in its constructor.
void SweepLeftStagingFolders(const std::string& targetFolder)
{
    const int targetFd = ::open(targetFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (targetFd < 0)
        return;
    for (const std::string& name : EntryNames(targetFd)) {
        const bool discarded = name.rfind(kDiscardedPrefix, 0) == 0;
        if (!discarded && name.rfind(kPrefix, 0) != 0)
            continue;
        const int fd = ::openat(targetFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A running basket holds its lock; a crashed one held it no longer. A source may have made
        // the folder again after its drop, with a mode of its own.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && SameObject(targetFd, name, fd) && platform::OwnedWhole(fd)) {
            // What the source wrote there is the user's: it moves out, it is not thrown away;
            // unless its drop had let go of it.
            const std::function<bool()>& stop = CurrentRemovalBound();
            bool emptied = true;
            for (const std::string& entry : EntryNames(fd)) {
                // Asked before each entry, moves included: a stopped sweep leaves the folder and
                // its remaining entries for the next one.
                if (stop()) {
                    emptied = false;
                    break;
                }
                if (discarded ? !platform::RemoveTreeUnlessStopped(fd, entry, stop)
                              : !MoveToFree(fd, entry, targetFd, targetFolder))
                    emptied = false;
            }
            // The removal goes by name, so the name is checked once more; unlinkat also refuses a
            // folder that has got a new entry.
            if (emptied && SameObject(targetFd, name, fd))
                ::unlinkat(targetFd, name.c_str(), AT_REMOVEDIR);
        }
        ::close(fd);
    }
    ::close(targetFd);
}
