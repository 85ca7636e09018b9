#include "app/saving/FolderCopy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "app/saving/Mpluginscomm.h"
#include "app/saving/NewFiles.h"

namespace {

struct CopyFailure {
    std::string path;
    int error;
};

[[noreturn]] void Fail(const std::string& path, int error = errno)
{
    throw CopyFailure{path, error};
}

// A folder's own mode and time are set once everything inside is in place: writing into it
// would change its time, and a read-only mode would stop the copy (or its removal) part-way.
struct FolderFinish {
    std::string path;
    mode_t mode;
    struct timespec mtime;
};

class TreeCopy {
public:
    void Folder(const std::string& source, const std::string& target, const struct stat& st, bool top)
    {
        FolderFinish finish{target, 0, st.st_mtim};
        struct stat made;
        if (::stat(target.c_str(), &made) != 0)
            Fail(target);
        finish.mode = made.st_mode & 07777;  // the source's bits, already less the umask
        if ((made.st_mode & S_IRWXU) != S_IRWXU && ::chmod(target.c_str(), made.st_mode | S_IRWXU) != 0)
            Fail(target);

        const int fd = ::open(source.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (top ? 0 : O_NOFOLLOW));
        if (fd < 0)
            Fail(source);
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            const int error = errno;
            ::close(fd);
            Fail(source, error);
        }
        try {
            Entries(dir, source, target);
        } catch (...) {
            ::closedir(dir);
            throw;
        }
        ::closedir(dir);
        finishes_.push_back(std::move(finish));
    }

    void Finish() const
    {
        for (const FolderFinish& f : finishes_) {
            const struct timespec times[2] = {{0, UTIME_OMIT}, f.mtime};
            if (::chmod(f.path.c_str(), f.mode) != 0 || ::utimensat(AT_FDCWD, f.path.c_str(), times, 0) != 0)
                Fail(f.path);
        }
    }

private:
    void Entries(DIR* dir, const std::string& source, const std::string& target)
    {
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (!entry) {
                if (errno != 0)
                    Fail(source);
                return;
            }
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            Entry(::dirfd(dir), source + "/" + name, target + "/" + name, name);
        }
    }

    void Entry(int dirFd, const std::string& source, const std::string& target, const std::string& name)
    {
        struct stat st;
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            Fail(source);
        if (S_ISDIR(st.st_mode)) {
            if (::mkdir(target.c_str(), st.st_mode & 0777) != 0)
                Fail(target);
            Folder(source, target, st, false);
        } else if (S_ISREG(st.st_mode)) {
            if (!CopyToNewFile(source, target))
                Fail(source);
        } else if (S_ISLNK(st.st_mode)) {
            Link(dirFd, source, target, name, st);
        }
        // FIFOs, sockets and devices are not files to copy.
    }

    static void Link(int dirFd, const std::string& source, const std::string& target, const std::string& name,
                     const struct stat& st)
    {
        std::string to(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        for (;;) {
            const ssize_t n = ::readlinkat(dirFd, name.c_str(), to.data(), to.size());
            if (n < 0)
                Fail(source);
            if (static_cast<std::size_t>(n) < to.size()) {
                to.resize(static_cast<std::size_t>(n));
                break;
            }
            to.resize(to.size() * 2);
        }
        if (::symlink(to.c_str(), target.c_str()) != 0)
            Fail(target);
        const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
        ::utimensat(AT_FDCWD, target.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }

    std::vector<FolderFinish> finishes_;
};

// Whether folder lies in source or is source, followed up through its parents.
bool IsInside(const std::string& folder, const struct stat& source)
{
    std::string path = folder;
    struct stat st, parent;
    for (int depth = 0; depth < 4096 && ::stat(path.c_str(), &st) == 0; ++depth) {
        if (st.st_dev == source.st_dev && st.st_ino == source.st_ino)
            return true;
        path += "/..";
        if (::stat(path.c_str(), &parent) != 0 || (parent.st_dev == st.st_dev && parent.st_ino == st.st_ino))
            break;
    }
    return false;
}

}  // namespace

std::optional<std::string> CopyFolderToNew(const std::string& source, const std::string& wantedPath,
                                           std::string& failedAt)
{
    failedAt = source;
    struct stat st;
    if (::stat(source.c_str(), &st) != 0)
        return std::nullopt;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return std::nullopt;
    }
    const std::string parent = wantedPath.substr(0, wantedPath.rfind('/') + 1);
    if (IsInside(parent.empty() ? "." : parent, st)) {
        errno = EINVAL;  // a folder cannot hold a copy of itself
        return std::nullopt;
    }
    const std::optional<std::string> top = CreateUniqueFolder(wantedPath, st.st_mode & 0777);
    if (!top) {
        failedAt = wantedPath;
        return std::nullopt;
    }
    try {
        TreeCopy copy;
        copy.Folder(source, *top, st, true);
        copy.Finish();
        return top;
    } catch (const CopyFailure& failure) {
        std::error_code ignored;
        std::filesystem::remove_all(*top, ignored);
        failedAt = failure.path;
        errno = failure.error;
        return std::nullopt;
    }
}
