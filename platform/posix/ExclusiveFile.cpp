/*
 * Writes a file that appears under its final name only once complete, and never over an existing
 * one. Create opens a nameless file, or a hidden one where the file system lacks those; Write
 * fills it, and Close tries candidate names until one is free. An empty path_ means not yet
 * published, and destroying or overwriting the object in that state discards the data. Both
 * descriptors belong to the object and become -1 when released.
 */
#include "platform/posix/ExclusiveFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/posix/Exception.h"
#include "platform/posix/HiddenTemporary.h"

namespace platform {

namespace {

// Callers tell why from errno, so building the exception must not change it.
[[noreturn]] void Fail(const std::string& text)
{
    const int error = errno;
    Exception failure(text);
    errno = error;
    throw failure;
}

// "a" gives ".", "/a" gives "/", and "/x/a" gives "/x".
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Without a slash, npos + 1 wraps to 0 and the whole path is the name.
std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

ExclusiveFile ExclusiveFile::Create(Names names, unsigned mode)
{
    // The first name alone fixes the folder. Close links only the name part of later candidates
    // into it, so names must keep to one folder.
    const std::string first = names(0);
    const int dirFd = ::open(FolderOf(first).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        Fail("Cannot create file " + first);
    int fd;
    do {
        // The file has no directory entry, so it vanishes if the program dies before Close.
        fd = ::openat(dirFd, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0)
        return ExclusiveFile(fd, dirFd, {}, std::move(names));
    std::string hidden;
    // These errors can mean that the kernel or file system has no nameless files; others, such as
    // a full disk, would defeat a hidden file too.
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
        SweepHiddenTemporaries(dirFd);
        fd = CreateHiddenFile(dirFd, mode, hidden);
        if (fd >= 0)
            return ExclusiveFile(fd, dirFd, std::move(hidden), std::move(names));
    }
    const int error = errno;
    ::close(dirFd);
    errno = error;
    Fail("Cannot create file " + first);
}

ExclusiveFile::ExclusiveFile(int fd, int dirFd, std::string hidden, Names names)
    : fd_(fd), dirFd_(dirFd), hidden_(std::move(hidden)), names_(std::move(names))
{
}

ExclusiveFile::ExclusiveFile(ExclusiveFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      dirFd_(std::exchange(other.dirFd_, -1)),
      hidden_(std::move(other.hidden_)),
      names_(std::move(other.names_)),
      path_(std::move(other.path_))
{
    // A moved-from string may keep its text, and this one must not name a file the other object
    // now owns.
    other.hidden_.clear();
}

ExclusiveFile& ExclusiveFile::operator=(ExclusiveFile&& other) noexcept
{
    if (this != &other) {
        // An unpublished file is discarded; a published one stays and only its folder descriptor
        // is closed.
        if (path_.empty())
            Remove();
        else if (dirFd_ >= 0)
            ::close(dirFd_);
        fd_ = std::exchange(other.fd_, -1);
        dirFd_ = std::exchange(other.dirFd_, -1);
        hidden_ = std::move(other.hidden_);
        other.hidden_.clear();
        names_ = std::move(other.names_);
        path_ = std::move(other.path_);
    }
    return *this;
}

ExclusiveFile::~ExclusiveFile()
{
    if (path_.empty()) {
        Remove();
        return;
    }
    if (fd_ >= 0)
        ::close(fd_);
    if (dirFd_ >= 0)
        ::close(dirFd_);
}

void ExclusiveFile::Write(std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            Fail("Cannot write file " + names_(0));
        // A write may take only part of the bytes; the rest goes round again.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

bool ExclusiveFile::Publish(const std::string& name)
{
    if (!hidden_.empty()) {
        // Close reads errno after a false answer, so EEXIST has to survive to mean that the name
        // is taken.
        if (!PublishHidden(dirFd_, hidden_, name, false))
            return false;
        hidden_.clear();
        return true;
    }
    // Linking the descriptor itself is the quick way; kernels allow it to privileged callers
    // (and newer ones to whoever opened the file), and answer ENOENT to others.
    if (::linkat(fd_, "", dirFd_, name.c_str(), AT_EMPTY_PATH) == 0)
        return true;
    if (errno != ENOENT && errno != EPERM)
        return false;
    // The /proc entry is a symbolic link to the open file; following it links the file itself,
    // without the privilege needed above.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    return ::linkat(AT_FDCWD, self.c_str(), dirFd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

void ExclusiveFile::Close()
{
    if (fd_ < 0)
        return;
    // With names 0 and 1 taken, n reaches 2. Any error but EEXIST ends the search, as another name
    // would not help.
    for (unsigned long long n = 0; path_.empty(); ++n) {
        const std::string candidate = names_(n);
        if (Publish(NameOf(candidate)))
            path_ = candidate;
        else if (errno != EEXIST) {
            const int error = errno;
            Remove();
            errno = error;
            Fail("Cannot create file " + candidate);
        }
    }
    // The descriptor is gone after close() whatever it returns; never retry it.
    int rc = ::close(std::exchange(fd_, -1));
    // Some file systems report failed writes only here, after publishing, so the named file is
    // removed again.
    if (rc != 0 && errno != EINTR) {
        const int error = errno;
        Remove();
        errno = error;
        Fail("Cannot write file " + path_);
    }
}

// Removes whichever name the file has; a nameless one goes with its descriptor. Calling it again
// does nothing, since both descriptors are then -1.
void ExclusiveFile::Remove() noexcept
{
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
    if (dirFd_ >= 0) {
        if (!path_.empty())
            ::unlinkat(dirFd_, NameOf(path_).c_str(), 0);
        else if (!hidden_.empty())
            ::unlinkat(dirFd_, hidden_.c_str(), 0);
        ::close(std::exchange(dirFd_, -1));
    }
    hidden_.clear();
}

}  // namespace platform
