#include "app/saving/FolderCopy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <utility>

#include "app/saving/CopyControl.h"
#include "app/saving/Mpluginscomm.h"
#include "app/saving/NewFiles.h"
#include "app/saving/RemovalBound.h"
#include "platform/posix/FileDescriptor.h"
#include "platform/posix/FolderRenames.h"
#include "platform/posix/HiddenTemporary.h"
#include "platform/posix/ProcessUmask.h"

namespace {

struct CopyFailure {
    std::string path;
    int error;
};

[[noreturn]] void Fail(const std::string& path, int error = errno)
{
    throw CopyFailure{path, error};
}

using Descriptor = platform::FileDescriptor;

bool SameObject(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// File systems that keep no Unix modes or times (vfat, exfat, CIFS, some FUSE ones) refuse to
// set them; the copy is still whole.
bool Refused(int error) { return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS; }

class TreeCopy {
public:
    // topPath: the path the copy's top folder is named by in failures.
    TreeCopy(const struct stat& targetTop, const std::string& topPath)
        : targetTop_(targetTop), topLength_(topPath.size() + 1)
    {
    }

    // What the copy made below its top folder, by relative path, a '/' after each folder.
    const std::set<std::string>& Made() const { return made_; }

    // Copies what the folder open as source holds into the folder open as target, then gives
    // target the source's mode and time: set last, since writing into it would change its time
    // and a read-only mode would stop the copy part-way.
    void Folder(int source, int target, const std::string& sourcePath, const std::string& targetPath,
                const struct stat& st)
    {
        // Reached the copy itself, through a bind mount or a link made meanwhile.
        if (SameObject(st, targetTop_))
            Fail(sourcePath, EINVAL);
        const int listFd = ::fcntl(source, F_DUPFD_CLOEXEC, 0);
        DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
        if (!dir) {
            const int error = errno;
            if (listFd >= 0)
                ::close(listFd);
            Fail(sourcePath, error);
        }
        try {
            for (;;) {
                errno = 0;
                const dirent* entry = ::readdir(dir);
                if (!entry) {
                    if (errno != 0)
                        Fail(sourcePath);
                    break;
                }
                const std::string name = entry->d_name;
                if (name != "." && name != "..")
                    Entry(source, target, sourcePath + "/" + name, targetPath + "/" + name, name);
            }
        } catch (...) {
            ::closedir(dir);
            throw;
        }
        ::closedir(dir);
        Finish(target, targetPath, st);
    }

    static void Finish(int target, const std::string& targetPath, const struct stat& st)
    {
        if (::fchmod(target, st.st_mode & 07777 & ~platform::ProcessUmask()) != 0 && !Refused(errno))
            Fail(targetPath);
        const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
        if (::futimens(target, times) != 0 && !Refused(errno))
            Fail(targetPath);
    }

private:
    void Entry(int source, int target, const std::string& sourcePath, const std::string& targetPath,
               const std::string& name)
    {
        const CopyControl* control = CurrentCopyControl();
        if (control && control->Cancelled())
            Fail(sourcePath, ECANCELED);
        struct stat st;
        if (::fstatat(source, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            Fail(sourcePath);
        if (S_ISDIR(st.st_mode)) {
            Subfolder(source, target, sourcePath, targetPath, name);
            made_.insert(targetPath.substr(topLength_) + "/");
        } else if (S_ISREG(st.st_mode)) {
            File(source, target, sourcePath, targetPath, name);
            made_.insert(targetPath.substr(topLength_));
        } else if (S_ISLNK(st.st_mode)) {
            Link(source, target, sourcePath, targetPath, name, st);
            made_.insert(targetPath.substr(topLength_));
        }
        // FIFOs, sockets and devices are not files to copy.
    }

    void Subfolder(int source, int target, const std::string& sourcePath, const std::string& targetPath,
                   const std::string& name)
    {
        const Descriptor from(::openat(source, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st;
        if (from.get() < 0 || ::fstat(from.get(), &st) != 0)
            Fail(sourcePath);
        // Private while it is filled; its own mode comes last.
        if (::mkdirat(target, name.c_str(), 0700) != 0)
            Fail(targetPath);
        const Descriptor to(::openat(target, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (to.get() < 0)
            Fail(targetPath);
        Folder(from.get(), to.get(), sourcePath, targetPath, st);
    }

    static void File(int source, int target, const std::string& sourcePath, const std::string& targetPath,
                     const std::string& name)
    {
        // Non-blocking so that an entry swapped for a FIFO cannot stall the copy.
        const Descriptor in(::openat(source, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat st;
        if (in.get() < 0 || ::fstat(in.get(), &st) != 0)
            Fail(sourcePath);
        if (!S_ISREG(st.st_mode))
            Fail(sourcePath, ENOTSUP);
        const Descriptor out(::openat(target, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                      st.st_mode & 0777));
        if (out.get() < 0)
            Fail(targetPath);
        if (!CopyOpenFile(in.get(), st, out.get()))
            Fail(sourcePath);
    }

    static void Link(int source, int target, const std::string& sourcePath, const std::string& targetPath,
                     const std::string& name, const struct stat& st)
    {
        std::string to(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        for (;;) {
            const ssize_t n = ::readlinkat(source, name.c_str(), to.data(), to.size());
            if (n < 0)
                Fail(sourcePath);
            if (static_cast<std::size_t>(n) < to.size()) {
                to.resize(static_cast<std::size_t>(n));
                break;
            }
            to.resize(to.size() * 2);
        }
        if (::symlinkat(to.c_str(), target, name.c_str()) != 0)
            Fail(targetPath);
        const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
        ::utimensat(target, name.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }

    struct stat targetTop_;
    std::size_t topLength_;
    std::set<std::string> made_;
};

// Adds what the folder open as folder holds to found, by path from prefix, a '/' after each
// folder, following no link.
void ListTree(int folder, const std::string& prefix, std::set<std::string>& found)
{
    const int listFd = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            isFolder = S_ISDIR(st.st_mode);
        }
        if (!isFolder) {
            found.insert(prefix + name);
            continue;
        }
        found.insert(prefix + name + "/");
        const Descriptor sub(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (sub.get() >= 0)
            ListTree(sub.get(), prefix + name + "/", found);
    }
    ::closedir(dir);
}

// Whether the folder name in parent holds everything the copy made.
bool Whole(int parent, const std::string& name, const std::set<std::string>& made)
{
    const Descriptor top(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (top.get() < 0)
        return false;
    std::set<std::string> found;
    ListTree(top.get(), "", found);
    return std::includes(found.begin(), found.end(), made.begin(), made.end());
}

std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The copy built in a new folder that has its final name from the start, held locked while it
// is filled: for file systems that lose a folder's contents when it is renamed. A failure
// removes it, if that name still is the folder made.
std::string BuildInPlace(int parent, int from, const std::string& source, const std::string& wantedPath,
                         const struct stat& st)
{
    const platform::ExclusiveFile::Names names = UniqueNames(wantedPath);
    std::string path;
    for (unsigned long long n = 0; path.empty(); ++n) {
        const std::string candidate = names(n);
        if (::mkdirat(parent, NameOf(candidate).c_str(), 0700) == 0)
            path = candidate;
        else if (errno != EEXIST)
            Fail(candidate);
    }
    const std::string name = NameOf(path);
    const Descriptor top(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat made;
    if (top.get() < 0 || ::fstat(top.get(), &made) != 0) {
        const int error = errno;
        ::unlinkat(parent, name.c_str(), AT_REMOVEDIR);  // only while it is empty
        Fail(path, error);
    }
    try {
        if (::flock(top.get(), LOCK_EX) != 0)
            Fail(path);
        TreeCopy copy(made, path);
        copy.Folder(from, top.get(), source, path, st);
        if (!Whole(parent, name, copy.Made()))
            Fail(path, EIO);
    } catch (const CopyFailure&) {
        struct stat named;
        if (::fstatat(parent, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameObject(named, made))
            platform::RemoveTree(parent, name);
        throw;
    }
    return path;
}

// The copy built under a hidden name, then given the first free name of wantedPath's
// sequence, and looked at once named. A failure removes what was made.
std::string BuildHiddenAndPublish(int parent, int from, const std::string& source, const std::string& wantedPath,
                                  const struct stat& st)
{
    std::string hidden;
    const Descriptor top(platform::CreateHiddenFolder(parent, hidden));
    struct stat made;
    if (top.get() < 0 || ::fstat(top.get(), &made) != 0)
        Fail(wantedPath);
    try {
        TreeCopy copy(made, wantedPath);
        copy.Folder(from, top.get(), source, wantedPath, st);
        // Someone who can write into the folder may have put something else at the hidden name.
        struct stat named;
        if (::fstatat(parent, hidden.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameObject(named, made))
            Fail(wantedPath, EBUSY);
        const platform::ExclusiveFile::Names names = UniqueNames(wantedPath);
        std::string published;
        for (unsigned long long n = 0; published.empty(); ++n) {
            const std::string candidate = names(n);
            if (platform::PublishHidden(parent, hidden, NameOf(candidate), true))
                published = candidate;
            else if (errno != EEXIST)
                Fail(candidate);
        }
        if (Whole(parent, NameOf(published), copy.Made()) || !platform::RenamesLoseFolderContents(parent, true))
            return published;  // what is missing now, someone else took away
        // The rename lost what the folder held, though trying it before said it would not
        // (another stick under the same device number). Such a file system is not trusted with
        // this folder again at once: the emptied copy goes, and the copy fails.
        platform::RemoveTree(parent, NameOf(published));
        Fail(published, EIO);
    } catch (const CopyFailure&) {
        platform::RemoveHiddenUnlessStopped(parent, hidden, CurrentRemovalBound());
        throw;
    }
}

// Whether the folder open as folder is source or lies in it, followed up through its parents.
bool IsInside(int folder, const struct stat& source)
{
    int fd = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    struct stat st, parent;
    for (int depth = 0; fd >= 0 && depth < 4096 && ::fstat(fd, &st) == 0; ++depth) {
        if (SameObject(st, source)) {
            ::close(fd);
            return true;
        }
        const int up = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = up;
        if (fd < 0 || ::fstat(fd, &parent) != 0 || SameObject(parent, st))
            break;
    }
    if (fd >= 0)
        ::close(fd);
    return false;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::optional<std::string> CopyFolderToNew(const std::string& source, const std::string& wantedPath,
                                           std::string& failedAt, bool* builtInPlace)
{
    if (builtInPlace)
        *builtInPlace = false;
    failedAt = source;
    // The dropped name itself may be a link to the folder; nothing inside is followed.
    const Descriptor from(::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st;
    if (from.get() < 0 || ::fstat(from.get(), &st) != 0)
        return std::nullopt;
    failedAt = wantedPath;
    const Descriptor parent(::open(FolderOf(wantedPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parent.get() < 0)
        return std::nullopt;
    if (IsInside(parent.get(), st)) {
        failedAt = source;
        errno = EINVAL;  // a folder cannot hold a copy of itself
        return std::nullopt;
    }
    platform::SweepHiddenTemporaries(parent.get());
    try {
        if (!platform::RenamesLoseFolderContents(parent.get()))
            return BuildHiddenAndPublish(parent.get(), from.get(), source, wantedPath, st);
        std::string path = BuildInPlace(parent.get(), from.get(), source, wantedPath, st);
        if (builtInPlace)
            *builtInPlace = true;
        return path;
    } catch (const CopyFailure& failure) {
        failedAt = failure.path;
        errno = failure.error;
        return std::nullopt;
    }
}
